#pragma once
// The pictures that markup names in IMG and BODY tags: THTMLPicture keeps an image file's bytes and
// shows them through QImage (BMP, ICO, JPEG, GIF, PNG; an animated GIF from a chosen frame),
// THTMLPictureCache keeps pictures by their source text, TPictureContainer named pictures. Sizes are
// pixels at 96 dots per inch, drawn at the canvas's. A picture named by a URL is not fetched: the
// source is noted and the picture stays empty.

#include <QImage>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "../ExtObj.h"
#include "../PictureContainer.h"
#include "../string_list.h"
#include "canvas.h"

namespace components {

// A picture's data could not be loaded; the message says why.
class EPictureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class THTMLPicture;
using TPictureNotifyEvent = std::function<void(THTMLPicture* sender)>;
using TDownloadProgressEvent = std::function<void(THTMLPicture* sender, uint32_t dwSize, uint32_t dwTotSize)>;
using TDownloadCancelEvent = std::function<void(THTMLPicture* sender, bool& Cancel)>;
using TDownloadCompleteEvent = std::function<void(THTMLPicture* sender)>;
using TDownloadErrorEvent = std::function<void(THTMLPicture* sender, const std::string& err)>;

class THTMLPicture : public TObject, public TPictureSize {
public:
    int PictureWidth() const override { return Width(); }
    int PictureHeight() const override { return Height(); }
    bool Stretch = false;
    std::string ID;
    std::string URL;
    bool Downloading = false;
    bool Asynchronous = true;

    TPictureNotifyEvent OnChange;
    TPictureNotifyEvent OnFrameChange;
    TDownloadProgressEvent OnDownLoadProgress;
    TDownloadCancelEvent OnDownLoadCancel;
    TDownloadCompleteEvent OnDownLoadComplete;
    TDownloadErrorEvent OnDownLoadError;

    // Copies another picture's data and loads it; none clears the picture. Load errors are
    // raised as EPictureError.
    void Assign(const THTMLPicture* source);
    // A missing stream changes nothing; else the bytes are taken, loaded, and OnChange fires.
    void LoadFromStream(const TPictureBytes* stream);
    // The same without OnChange.
    void ReadData(const TPictureBytes& stream);
    TPictureBytes SaveToStream() const { return data_; }
    TPictureBytes WriteData() const { return data_; }
    // Any error leaves the picture empty and is not passed on.
    void LoadFromFile(const std::string& fileName);
    // The program's resource (a Qt resource) of that name, when there is one.
    void LoadFromResource(const std::string& name);
    // "RES://name", "FILE://path", or a URL that is only noted.
    void LoadFromSource(const std::string& source);

    bool Empty() const { return empty_; }
    bool HasImage() const { return !image_.isNull(); }
    int Width() const { return image_.isNull() ? 0 : image_.width(); }
    int Height() const { return image_.isNull() ? 0 : image_.height(); }
    // The GIF screen size when there is one, else Width and Height.
    int ShownWidth() const { return info_.screenWidth ? info_.screenWidth : Width(); }
    int ShownHeight() const { return info_.screenHeight ? info_.screenHeight : Height(); }
    void SetWidth(int) {}
    void SetHeight(int) {}
    const QImage& Image() const { return image_; }

    // Stretched into r, or at r's top-left corner in its size at the canvas's dots per inch.
    void Draw(TCanvas& canvas, const TRect& r) const;

    int Frame() const { return frame_; }
    // Stored; with data the picture is loaded again from that frame and OnFrameChange fires.
    void SetFrame(int frame);
    const TGIFFrameInfo& FrameInfo() const { return info_; }
    bool IsGIF() const { return components::IsGIF(data_); }
    int CountGIFFrames();

private:
    void LoadPicture();

    TPictureBytes data_;
    QImage image_;
    bool empty_ = true;
    int frame_ = 1;
    int frameCount_ = -1;
    TGIFFrameInfo info_;
};

// Pictures by their source text (exact match); the cache owns them.
class THTMLPictureCache : public TObject {
public:
    THTMLPicture* NewPicture();
    THTMLPicture* PictureBySource(const std::string& source) const;
    int Count() const { return static_cast<int>(pictures_.size()); }
    THTMLPicture* Items(int index) const { return pictures_.at(static_cast<std::size_t>(index)).get(); }
    void Clear() { pictures_.clear(); }

private:
    std::vector<std::unique_ptr<THTMLPicture>> pictures_;
};

class TPictureItem : public TObject {
public:
    std::string Name;
    int32_t Tag = 0;
    THTMLPicture& Picture() { return picture_; }
    const THTMLPicture& Picture() const { return picture_; }
    void SetPicture(const THTMLPicture* picture) { picture_.Assign(picture); }
    void Assign(const TPictureItem& source);

private:
    THTMLPicture picture_;
};

class TPictureCollection : public TObject {
public:
    TPictureItem* Add();
    int Count() const { return static_cast<int>(items_.size()); }
    TPictureItem* Items(int index) const { return items_.at(static_cast<std::size_t>(index)).get(); }
    void Delete(int index);
    void Clear() { items_.clear(); }

private:
    std::vector<std::unique_ptr<TPictureItem>> items_;
};

class TPictureContainer : public TObject {
public:
    TPictureCollection& Items() { return items_; }
    // The picture of the first item whose name equals name ignoring case; none when there is none.
    virtual THTMLPicture* PictureByName(const std::string& name);
    std::string Version() const { return "1.0.0.0"; }
    void SetVersion(const std::string&) {}

private:
    TPictureCollection items_;
};

}  // namespace components
