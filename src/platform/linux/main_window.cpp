/*
 * Wraps a GTK top-level window that hosts a caller-supplied web view widget and reports closing
 * through two callbacks. The constructor builds the window, embeds the widget and connects the
 * delete, destroy and window-state signals to static handlers in Impl, which get the Impl pointer
 * as user data. A close request runs decide_close, which chooses between letting GTK destroy the
 * window, hiding it or minimizing it. Only an actual destroy clears the window pointer and fires
 * on_closed, and the show, hide and close methods check that pointer first, so they do nothing
 * once the window is gone.
 */
#include "platform/main_window.hpp"

#include <gtk/gtk.h>

namespace lark::platform {

struct MainWindow::Impl {
  GtkWidget* window = nullptr;
  std::function<host::CloseAction()> decide_close;
  std::function<void()> on_closed;
  bool iconified = false;

  // Returning FALSE lets GTK go on and destroy the window, while TRUE stops it. With no
  // decide_close set, the window simply closes. The FALSE after the switch covers a CloseAction
  // value outside the three cases.
  static gboolean on_delete(GtkWidget* widget, GdkEvent*, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    switch (self->decide_close ? self->decide_close() : host::CloseAction::close) {
      case host::CloseAction::close:
        return FALSE;
      case host::CloseAction::hide:
        gtk_widget_hide(widget);
        return TRUE;
      case host::CloseAction::iconify:
        gtk_window_iconify(GTK_WINDOW(widget));
        return TRUE;
    }
    return FALSE;
  }

  // Clearing window here is what makes the later methods and the destructor skip a widget that GTK
  // has already destroyed.
  static void on_destroy(GtkWidget*, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    self->window = nullptr;
    if (self->on_closed) self->on_closed();
  }

  // Keeps the iconified bit from each state change so that iconified() can answer without asking
  // GTK. Returning FALSE lets other handlers see the event too.
  static gboolean on_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    static_cast<Impl*>(data)->iconified =
        (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    return FALSE;
  }
};

MainWindow::MainWindow(const WindowSettings& settings, void* web_view_widget,
                       std::function<host::CloseAction()> decide_close,
                       std::function<void()> on_closed)
    : impl_(std::make_unique<Impl>()), label_(settings.label) {
  impl_->decide_close = std::move(decide_close);
  impl_->on_closed = std::move(on_closed);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  impl_->window = window;
  gtk_window_set_title(GTK_WINDOW(window), settings.title.c_str());
  gtk_window_set_role(GTK_WINDOW(window), settings.label.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), settings.width, settings.height);
  // Only the minimum size is set; GDK_HINT_MIN_SIZE tells GTK to ignore the other fields of hints.
  GdkGeometry hints{};
  hints.min_width = settings.min_width;
  hints.min_height = settings.min_height;
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);
  set_content(web_view_widget);
  // All three handlers get impl_.get(), which stays at one address for as long as this object owns
  // its Impl.
  g_signal_connect(window, "delete-event", G_CALLBACK(&Impl::on_delete), impl_.get());
  g_signal_connect(window, "destroy", G_CALLBACK(&Impl::on_destroy), impl_.get());
  g_signal_connect(window, "window-state-event", G_CALLBACK(&Impl::on_state), impl_.get());
}

MainWindow::~MainWindow() {
  if (impl_->window) {
    // Clearing on_closed first keeps the destroy signal raised by gtk_widget_destroy from calling
    // back into an owner that is tearing this window down.
    impl_->on_closed = nullptr;
    // The web view belongs to its own owner; take it out before the window goes.
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(impl_->window));
    if (child) gtk_container_remove(GTK_CONTAINER(impl_->window), child);
    gtk_widget_destroy(impl_->window);
  }
}

void MainWindow::set_content(void* web_view_widget) {
  if (impl_->window == nullptr || web_view_widget == nullptr) return;
  gtk_container_add(GTK_CONTAINER(impl_->window), GTK_WIDGET(web_view_widget));
  gtk_widget_show(GTK_WIDGET(web_view_widget));
}

void MainWindow::show() {
  if (impl_->window) gtk_widget_show(impl_->window);
}

void MainWindow::hide() {
  if (impl_->window) gtk_widget_hide(impl_->window);
}

// Iconify is requested before the window is shown, so it does not appear at full size first.
void MainWindow::show_minimized() {
  if (!impl_->window) return;
  gtk_window_iconify(GTK_WINDOW(impl_->window));
  gtk_widget_show(impl_->window);
}

// Shows, un-minimizes and then presents the window, so a hidden window, a minimized one and one in
// the background all come to the front.
void MainWindow::show_main_window() {
  if (!impl_->window) return;
  gtk_widget_show(impl_->window);
  gtk_window_deiconify(GTK_WINDOW(impl_->window));
  gtk_window_present(GTK_WINDOW(impl_->window));
}

// Uses the same delete-event path as a user close, so decide_close still chooses whether the
// window is destroyed, hidden or minimized.
void MainWindow::request_close() {
  if (impl_->window) gtk_window_close(GTK_WINDOW(impl_->window));
}

bool MainWindow::visible() const {
  return impl_->window && gtk_widget_get_visible(impl_->window);
}

// Reflects only the last window-state event seen, and it keeps that value after the window is
// destroyed.
bool MainWindow::iconified() const { return impl_->iconified; }

void* MainWindow::widget() const { return impl_->window; }

}  // namespace lark::platform
