#pragma once

class QString;
class QWidget;

namespace update_client {

// Makes `window` a frameless, translucent pop-up in the look of the reminders and returns its
// inner widget of the given width, which carries the frame picture and the content. The window
// takes the size of its content.
QWidget* makeFramedWindow(QWidget* window, int width);

// The title row of the update windows: the program's icon and `title`, both dragging `window`.
QWidget* makeTitleBar(QWidget* window, const QString& title);

} // namespace update_client
