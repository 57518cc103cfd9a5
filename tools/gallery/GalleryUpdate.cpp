// Shots of the update client's windows: the question to install, after the automatic check
// and after the download the user asked for, and the download in progress.

#include "ConfirmUpdateWgt.h"
#include "Gallery.h"
#include "PackageDownloadingWgt.h"

namespace tools::gallery {

namespace {

std::unique_ptr<QWidget> confirm(int mode)
{
    auto window = std::make_unique<update_client::ConfirmUpdateWgt>();
    window->showMode(mode);
    return window;
}

std::unique_ptr<QWidget> downloading()
{
    auto window = std::make_unique<update_client::PackageDownloadingWgt>();
    window->showDownloading();
    return window;
}

const Registration confirmFound{"confirm-update", "", [] { return confirm(1); }};
const Registration confirmDownloaded{"confirm-update", "downloaded", [] { return confirm(0); }};
const Registration packageDownloading{"package-downloading", "", downloading};

} // namespace

} // namespace tools::gallery
