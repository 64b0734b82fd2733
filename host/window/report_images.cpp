// The process-wide store of named page images (see report_images.h).
#include "report_images.h"

#include <map>
#include <mutex>

namespace tsrun {
namespace {

struct Store {
    std::mutex mutex;
    std::map<QString, QImage> images;
};

// The store is built on the first call, and the language makes that construction safe between
// threads, so callers need no set-up step.
Store& store() {
    static Store s;
    return s;
}

}  // namespace

void StoreImage(const QString& name, const QImage& image) {
    std::lock_guard<std::mutex> guard(store().mutex);
    // An image already stored under this name is replaced.
    store().images[name] = image;
}

QImage StoredImage(const QString& name) {
    if (name.isEmpty()) return {};
    std::lock_guard<std::mutex> guard(store().mutex);
    auto it = store().images.find(name);
    // The caller gets its own QImage, which stays valid after DropStoredImage removes the entry.
    return it == store().images.end() ? QImage() : it->second;
}

void DropStoredImage(const QString& name) {
    std::lock_guard<std::mutex> guard(store().mutex);
    store().images.erase(name);
}

size_t StoredImageCount() {
    std::lock_guard<std::mutex> guard(store().mutex);
    return store().images.size();
}

}  // namespace tsrun
