#pragma once

#include <QPoint>

namespace views {

// Where the main window stands and whether it is the view in front; the pop-ups and detail
// windows that belong to it follow it. GUI thread only.
struct MainView {
    // Top-left of the start page while it shows, then of the main window.
    QPoint popupAnchor;
    // False while the first-run guides run or a detail window of a day page is open.
    bool active = false;
};

// The one main view of the process.
MainView& mainView();

} // namespace views
