// Page images by name: where a report leaves the pages it rendered, so that
// a window's image control can show one by its name (a preview) and the
// report can print them later. Any thread; one mutex guards the store.
#ifndef TSRUN_REPORT_IMAGES_H
#define TSRUN_REPORT_IMAGES_H

#include <QImage>
#include <QString>

namespace tsrun {

void StoreImage(const QString& name, const QImage& image);
// The image stored under name; a null image when there is none.
QImage StoredImage(const QString& name);
void DropStoredImage(const QString& name);
size_t StoredImageCount();

}  // namespace tsrun

#endif
