// The program in a web page: the same cycle as on the desktop, on the page's
// canvas and keyboard. ESC ends it as there; the page then says so and
// starts it afresh on Enter or a click, without loading again.

#include "app/main_cycle.hpp"
#include "hosts/web/browser_host.hpp"
#include "core/console.hpp"

int main() {
    slingshot::BrowserHost host;
    for (;;) {
        slingshot::Console console(host);
        try {
            slingshot::main_cycle(console);
        } catch (const slingshot::ProgramEnded&) {
            // ESC: a normal end.
        }
        host.wait_for_restart(console.screen());
    }
}
