/*
 * GTK side of the main loop: post_to_main hands a heap copy of the work to the default GLib
 * context, which runs it once and then deletes it.
 */
#include "platform/main_loop.hpp"

#include <gtk/gtk.h>

namespace lark::platform {

void post_to_main(std::function<void()> work) {
  auto* boxed = new std::function<void()>(std::move(work));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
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
