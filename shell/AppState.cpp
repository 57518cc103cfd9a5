/*
 * Provides the single shared AppState, built on the first call.
 */
#include "AppState.h"

namespace shell {

AppState& appState()
{
    static AppState state;
    return state;
}

} // namespace shell
