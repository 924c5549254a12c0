#include "platform/main_loop.hpp"

#include <gtk/gtk.h>

namespace lark::platform {

void post_to_main(std::function<void()> work) {
  // g_idle_add_full attaches a source and wakes the loop; unlike g_main_context_invoke it never
  // runs the function in place on a thread that happens to be able to acquire the context.
  auto* boxed = new std::function<void()>(std::move(work));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void run_main_loop() { gtk_main(); }

void quit_main_loop() {
  if (gtk_main_level() > 0) gtk_main_quit();
}

}  // namespace lark::platform
