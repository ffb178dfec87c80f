// What every page of the window reaches once the engine exists: the session its handlers forward to, the
// busy state that holds its triggers, the pump of its long loops, and the tool bar's page switch.
#pragma once

#include <functional>

class Busy;
class WindowPump;
namespace fopa {
class Session;
enum class Page;
}  // namespace fopa

struct PageLinks {
    fopa::Session& session;
    Busy& busy;
    WindowPump& pump;
    std::function<void(fopa::Page)> showPage;
};
