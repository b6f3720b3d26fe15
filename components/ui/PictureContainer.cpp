/*
 * Loads pictures from files, resources or byte streams and finds them again by source or name.
 * LoadFromSource chooses by prefix; the file and resource loaders both end in LoadFromStream, then
 * ReadData, which stores the bytes and has LoadPicture decode them. The stored bytes stay the
 * basis: a change of frame decodes them anew. Decoding errors are thrown as EPictureError, and
 * LoadFromFile alone swallows them.
 */
#include "PictureContainer.h"

#include <QDir>
#include <QResource>
#include <filesystem>
#include <string>

#include "case_fold.h"
#include "file_lookup.h"
#include "file_names.h"
#include "qt_text.h"
#include "text_file.h"
#include "text1252.h"

namespace components {

namespace {

// A path whose case may have been lost (markup upper-cases its sources): each part is matched
// without regard to case where the exact one does not exist.
std::string ResolvePathIgnoringCase(const std::string& path) {
    if (path.empty() || platform::Exists(platform::NativeName(path))) return path;
    const std::filesystem::path p(path);
    std::filesystem::path resolved = p.root_path();
    for (const auto& part : p.relative_path()) {
        const std::string folder = resolved.empty() ? std::string(".") : resolved.string();
        const auto entry = platform::FindEntryIgnoringCase(folder, part.string());
        // A part with no match is kept as written, so the result may still not exist and the
        // reader then reports it. "/DATA/PIC.PNG" becomes "/data/Pic.png" when those are the names
        // on disk.
        resolved /= entry ? *entry : part.string();
    }
    return resolved.string();
}

// The most that a picture file may hold: far more than any picture a cell shows.
constexpr std::size_t kPictureFileLimit = std::size_t{64} << 20;

// A Qt resource by name, the exact name first, else one of ":/" that matches ignoring case.
QString ResourcePath(const std::string& name) {
    const QString exact = QStringLiteral(":/") + ToQString(name);
    if (QResource(exact).isValid()) return exact;
    // Lists just the top level of the resources, so a name with a folder in it must match exactly.
    for (const QString& entry : QDir(QStringLiteral(":/")).entryList(QDir::Files))
        if (platform::EqualsIgnoringCase1252(FromQString(entry), name)) return QStringLiteral(":/") + entry;
    return {};
}

}  // namespace

void THTMLPicture::LoadPicture() {
    const TPictureBytes bytes = CopyFromGIFFrame(data_, frame_, info_);
    // Cleared before decoding, so a failure leaves no image of the earlier data behind.
    image_ = QImage();
    QImage loaded;
    if (!loaded.loadFromData(bytes.data(), static_cast<int>(bytes.size())))
        throw EPictureError("Could not load image. Invalid format");
    if (loaded.isNull()) throw EPictureError("Could not load image");
    image_ = loaded;
}

// Takes over the bytes alone: the frame goes back to 1, and ID, URL and Stretch stay as they are.
// OnChange does not fire when there is nothing to load or when decoding throws.
void THTMLPicture::Assign(const THTMLPicture* source) {
    empty_ = true;
    image_ = QImage();
    frameCount_ = -1;
    frame_ = 1;
    info_ = {};
    if (!source) {
        data_.clear();
        return;
    }
    data_ = source->data_;
    if (data_.empty()) return;
    empty_ = false;
    LoadPicture();
    if (OnChange) OnChange(this);
}

void THTMLPicture::ReadData(const TPictureBytes& stream) {
    data_ = stream;
    // Makes CountGIFFrames count again for the new bytes.
    frameCount_ = -1;
    empty_ = false;
    LoadPicture();
}

void THTMLPicture::LoadFromStream(const TPictureBytes* stream) {
    if (!stream) return;
    ReadData(*stream);
    if (OnChange) OnChange(this);
}

// The try block also encloses OnChange, so a standard exception from a handler ends here too and
// empties the picture.
void THTMLPicture::LoadFromFile(const std::string& fileName) {
    try {
        // Read as every file of the program is: no link of another user followed, a regular file only.
        std::string content;
        if (platform::ReadFileBytes(ResolvePathIgnoringCase(fileName), content, kPictureFileLimit) != 0)
            throw EPictureError("Cannot open file \"" + fileName + "\"");
        const TPictureBytes bytes(content.begin(), content.end());
        LoadFromStream(&bytes);
    } catch (const std::exception&) {
        empty_ = true;
        image_ = QImage();
    }
}

// An unknown name or an empty resource leaves the picture as it was. Data that cannot be decoded
// throws, unlike in LoadFromFile.
void THTMLPicture::LoadFromResource(const std::string& name) {
    const QString path = ResourcePath(name);
    if (path.isEmpty()) return;
    // A resource is compiled into the program: no file is opened.
    const QByteArray all = QResource(path).uncompressedData();
    if (all.isEmpty()) return;
    const TPictureBytes bytes(all.begin(), all.end());
    LoadFromStream(&bytes);
}

void THTMLPicture::LoadFromSource(const std::string& source) {
    const std::string upper = UpperCase1252(source);
    if (upper.starts_with("RES://")) {
        ID = source;
        if (source.size() > 6) LoadFromResource(source.substr(6));
    } else if (upper.starts_with("FILE://")) {
        ID = source;
        LoadFromFile(source.substr(7));
    } else if (!Asynchronous) {
        URL = source;
        ID = source;
    } else if (!Downloading) {
        // Fetching is not done: the source is noted and the picture stays empty.
        URL = source;
        // While this is set, a further URL does not replace the noted one.
        Downloading = true;
    }
}

void THTMLPicture::Draw(TCanvas& canvas, const TRect& r) const {
    if (empty_ || image_.isNull()) return;
    if (Stretch) {
        canvas.StretchDraw(r, image_);
        return;
    }
    // 100 image pixels become 125 on a canvas of 120 dots per inch; at 96 the image is drawn
    // unscaled.
    const int w = static_cast<int>(std::lround(image_.width() * canvas.PixelsPerInchX() / 96.0));
    const int h = static_cast<int>(std::lround(image_.height() * canvas.PixelsPerInchY() / 96.0));
    if (w == image_.width() && h == image_.height()) canvas.Draw(r.Left, r.Top, image_);
    else canvas.StretchDraw({r.Left, r.Top, r.Left + w, r.Top + h}, image_);
}

void THTMLPicture::SetFrame(int frame) {
    // Stored even without data, so that bytes read later are decoded at this frame.
    frame_ = frame;
    if (data_.empty()) return;
    LoadPicture();
    if (OnFrameChange) OnFrameChange(this);
}

int THTMLPicture::CountGIFFrames() {
    // The cached count serves GIF data; other data is asked about anew at each call.
    if (frameCount_ < 0 || !components::IsGIF(data_)) frameCount_ = components::CountGIFFrames(data_);
    return frameCount_;
}

THTMLPicture* THTMLPictureCache::NewPicture() {
    // Held by pointer, so the returned address stays good while the vector grows, until Clear.
    // PictureBySource finds the picture once its ID is set.
    pictures_.push_back(std::make_unique<THTMLPicture>());
    return pictures_.back().get();
}

THTMLPicture* THTMLPictureCache::PictureBySource(const std::string& source) const {
    for (const auto& p : pictures_)
        if (p->ID == source) return p.get();
    return nullptr;
}

void TPictureItem::Assign(const TPictureItem& source) {
    Name = source.Name;
    Tag = source.Tag;
    picture_.Assign(&source.picture_);
}

TPictureItem* TPictureCollection::Add() {
    items_.push_back(std::make_unique<TPictureItem>());
    return items_.back().get();
}

// Destroys the item, so pointers to it or its picture end here; later items move down by one
// index.
void TPictureCollection::Delete(int index) {
    if (index < 0 || index >= Count()) throw EListError(index);
    items_.erase(items_.begin() + index);
}

THTMLPicture* TPictureContainer::PictureByName(const std::string& name) {
    // Both names are upper-cased by the same function, so they compare alike. The result belongs
    // to its item.
    const std::string wanted = UpperCase1252(name);
    for (int i = 0; i < items_.Count(); ++i)
        if (UpperCase1252(items_.Items(i)->Name) == wanted) return &items_.Items(i)->Picture();
    return nullptr;
}

}  // namespace components
