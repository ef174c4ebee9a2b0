/*
 * Lends a picture store a read-ahead for as long as one fill lives.
 */
#include "catalogue/preview_fill.h"

#include "catalogue/picture_read_ahead.h"
#include "catalogue/picture_store.h"

namespace toklo {

PreviewFill::PreviewFill() = default;

PreviewFill::PreviewFill(PictureStore& pictures, const QStringList& read_ahead) : pictures_(&pictures) {
    if (read_ahead.isEmpty())
        return;
    ahead_ = std::make_unique<PictureReadAhead>(read_ahead);
    store_had_ = pictures.read_ahead();
    pictures.set_read_ahead(ahead_.get());
}

PreviewFill::~PreviewFill() {
    // The pointer goes back before ahead_ is destroyed, so the store is not left pointing at it.
    if (ahead_)
        pictures_->set_read_ahead(store_had_);
}

}  // namespace toklo
