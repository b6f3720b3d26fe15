#pragma once
// The list objects the grid keeps: TObject, the one polymorphic base of whatever a slot or an
// owning list refers to, and TStringList, strings with object slots and a change notification
// that an update bracket holds back until its end.

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace components {

class TObject {
public:
    virtual ~TObject() = default;
};

// Raised for an index outside a list.
class EListError : public std::out_of_range {
public:
    explicit EListError(long index) : std::out_of_range("List index out of bounds (" + std::to_string(index) + ")") {}
};

class TStringList : public TObject {
public:
    using TNotifyEvent = std::function<void(TStringList* sender)>;

    int Count() const { return static_cast<int>(items_.size()); }
    const std::string& Strings(int index) const;
    TObject* Objects(int index) const;
    const std::string& operator[](int index) const { return Strings(index); }

    int Add(const std::string& s) { return AddObject(s, nullptr); }
    int AddObject(const std::string& s, TObject* object);
    void Insert(int index, const std::string& s) { InsertObject(index, s, nullptr); }
    void InsertObject(int index, const std::string& s, TObject* object);
    void Put(int index, const std::string& s);
    void PutObject(int index, TObject* object);
    void Delete(int index);
    void Exchange(int a, int b);
    void Move(int from, int to);
    void Clear();
    // Position of the first string equal to s without regard to case; -1 when none.
    int IndexOf(const std::string& s) const;
    int IndexOfObject(const TObject* object) const;

    // Lines joined by CR LF (each line ended); setting splits at CR LF, CR or LF.
    std::string Text() const;
    void SetText(const std::string& text);
    // Items joined by ","; items holding a blank, control character, comma or double quote are
    // quoted with doubled inner quotes. Setting splits at commas and blanks, honouring quotes.
    std::string CommaText() const;
    void SetCommaText(const std::string& text);
    static std::vector<std::string> SplitCommaText(const std::string& text);

    // Copies strings and object references; one change notification.
    void Assign(const TStringList& source);

    // Changes inside the outermost bracket fire OnChange once, at its end.
    void BeginUpdate() { ++updateCount_; }
    void EndUpdate();
    int UpdateCount() const { return updateCount_; }

    TNotifyEvent OnChanging;
    TNotifyEvent OnChange;

private:
    struct Item {
        std::string text;
        TObject* object = nullptr;
    };
    void Check(int index) const;
    void Changing();
    void Changed();

    std::vector<Item> items_;
    int updateCount_ = 0;
};

}  // namespace components
