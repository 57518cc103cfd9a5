#include "MainView.h"

namespace views {

MainView& mainView()
{
    static MainView view;
    return view;
}

} // namespace views
