/*
 * Runs a main window and its central view on Qt, turning Qt events into calls on the frame and
 * view objects and their requests back into Qt calls. The frame object creates its Qt window in
 * its constructor; Create then fills it with the menu, the view's widget and the status panes.
 * Mouse, key, size and paint events go to the view, while menu choices, timers, posted messages,
 * drops and closing go to the frame. Closing is a round trip: the Qt event asks OnClose, which
 * agrees by calling back into the window, with three flags telling the stages apart.
 */
#include "ui/framework/frame_wnd.h"

#include "ui/framework/dialog.h"
#include "ui/framework/Qt/window_port.h"
#include "ui/framework/Qt/window_timers.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStatusBar>
#include <QTimerEvent>
#include <QUrl>
#include <QWheelEvent>
#include <map>
#include <utility>
#include <vector>

namespace vlk::ui {
namespace {

// The length is passed along because a string_view need not end in a null character.
QString Utf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A COLORREF keeps red in its lowest byte, then green, then blue: 0x00FF8000 gives red 0, green
// 128, blue 255.
QColor Colour(COLORREF colour) {
  return QColor(static_cast<int>(colour & 0xFFu), static_cast<int>((colour >> 8) & 0xFFu),
                static_cast<int>((colour >> 16) & 0xFFu));
}

unsigned Modifiers(Qt::KeyboardModifiers modifiers) {
  unsigned flags = 0;
  if (modifiers & Qt::ShiftModifier) flags |= MK_SHIFT;
  if (modifiers & Qt::ControlModifier) flags |= MK_CONTROL;
  return flags;
}

unsigned MouseFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
  unsigned flags = Modifiers(modifiers);
  if (buttons & Qt::LeftButton) flags |= MK_LBUTTON;
  if (buttons & Qt::RightButton) flags |= MK_RBUTTON;
  return flags;
}

// The fraction is cut off, not rounded: 10.7 becomes 10.
CPoint Point(const QPointF& p) { return {static_cast<int>(p.x()), static_cast<int>(p.y())}; }

// The virtual-key code of a Qt key; 0 for keys without one here.
unsigned VirtualKey(int key) {
  switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    // The equals key counts as plus, so zooming in or the like needs no Shift on keyboards where
    // the two share a key.
    case Qt::Key_Plus:
    case Qt::Key_Equal: return VK_ADD;
    case Qt::Key_Minus: return VK_SUBTRACT;
    default:
      // Qt's codes for A to Z and 0 to 9 are the ASCII codes, as are the Windows virtual-key
      // codes, so they pass through unchanged: Qt::Key_A is 0x41 in both.
      if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) {
        return static_cast<unsigned>(key);
      }
      return 0;
  }
}

// The local files a drag carries; empty when it carries anything else as well.
CStringArray LocalFiles(const QMimeData* data) {
  CStringArray files;
  if (data == nullptr || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls()) {
    // One address that is not a local file discards those already collected, so a mixed drag is
    // refused as a whole.
    if (!url.isLocalFile()) return {};
    files.push_back(url.toLocalFile().toStdString());
  }
  return files;
}

}  // namespace

// The painter of a CDC while a paint lasts.
class DeviceContext {
 public:
  explicit DeviceContext(QPainter& painter) : m_painter(painter) {}
  QPainter& Painter() noexcept { return m_painter; }

 private:
  QPainter& m_painter;
};

// Draws 8-bit palette indices, top row first, with rows exactly width bytes apart. That stride is
// given to QImage explicitly because it otherwise expects rows padded to 4 bytes: 8 bytes for a
// width of 5. The indices must stay valid until the call returns, and palette must hold
// paletteSize entries.
void CDC::SetDIBitsToDevice(int x, int y, int width, int height, const std::uint8_t* indices,
                            const COLORREF* palette, int paletteSize) {
  if (m_pImpl == nullptr || width <= 0 || height <= 0) return;
  // An 8-bit image over the caller's pixels: no copy until Qt converts it for the screen.
  QImage image(indices, width, height, width, QImage::Format_Indexed8);
  QList<QRgb> colours(paletteSize);
  for (int i = 0; i < paletteSize; ++i) colours[i] = Colour(palette[i]).rgb();
  image.setColorTable(colours);
  m_pImpl->Painter().drawImage(x, y, image);
}

void CDC::FillSolidRect(const CRect& rect, COLORREF colour) {
  if (m_pImpl == nullptr) return;
  m_pImpl->Painter().fillRect(rect.left, rect.top, rect.Width(), rect.Height(), Colour(colour));
}

// Exclusive-or with white inverts the pixels under the dashes, so drawing the same rectangle a
// second time restores them. The pen and mode are saved and restored so that later drawing in the
// same paint is not affected.
void CDC::DrawFocusRect(const CRect& rect) {
  if (m_pImpl == nullptr) return;
  QPainter& painter = m_pImpl->Painter();
  painter.save();
  QPen pen(Qt::white);
  pen.setStyle(Qt::DashLine);
  painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  painter.setPen(pen);
  // Qt's one-pixel outline covers one pixel more than the size given: for a width of 10 it gets 9
  // and covers 10.
  painter.drawRect(rect.left, rect.top, rect.Width() - 1, rect.Height() - 1);
  painter.restore();
}

// The Qt widget of a CView.
class ViewWindow final : public QWidget {
 public:
  // Forgets the view object, which is going before its window.
  void Detach() noexcept { m_view = nullptr; }
  ViewWindow(CView& view, QWidget* parent) : QWidget(parent), m_view(&view) {
    // Without tracking, Qt reports mouse moves only while a button is held down.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);  // the view paints every pixel
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    if (m_view == nullptr) return;
    // The context and the CDC live on the stack, so the view may use the CDC only until OnDraw
    // returns.
    DeviceContext context(painter);
    CDC dc;
    dc.m_pImpl = &context;
    m_view->OnDraw(&dc);
  }
  void resizeEvent(QResizeEvent*) override {
    if (m_view != nullptr) m_view->OnSize(width(), height());
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (m_view == nullptr) return;
    m_view->OnMouseMove(MouseFlags(e->buttons(), e->modifiers()), Point(e->position()));
  }
  void leaveEvent(QEvent*) override {
    if (m_view != nullptr) m_view->OnMouseLeave();
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (m_view == nullptr) return;
    // At a press, Qt's buttons already include the one just pressed, so OnLButtonDown sees
    // MK_LBUTTON.
    const unsigned flags = MouseFlags(e->buttons(), e->modifiers());
    if (e->button() == Qt::LeftButton) m_view->OnLButtonDown(flags, Point(e->position()));
    if (e->button() == Qt::RightButton) m_view->OnRButtonDown(flags, Point(e->position()));
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (m_view == nullptr) return;
    // At a release, the button let go is no longer among Qt's buttons, so OnLButtonUp comes
    // without MK_LBUTTON.
    const unsigned flags = MouseFlags(e->buttons(), e->modifiers());
    if (e->button() == Qt::LeftButton) m_view->OnLButtonUp(flags, Point(e->position()));
    if (e->button() == Qt::RightButton) m_view->OnRButtonUp(flags, Point(e->position()));
  }
  void wheelEvent(QWheelEvent* e) override {
    const QPoint delta = e->angleDelta();
    // The vertical turn wins; a purely sideways one is used in its place. Qt counts 120 for a
    // usual wheel notch, the same as WHEEL_DELTA, so the value needs no scaling.
    const int d = delta.y() != 0 ? delta.y() : delta.x();
    if (d != 0 && m_view != nullptr) m_view->OnMouseWheel(MouseFlags(e->buttons(), e->modifiers()), d, Point(e->position()));
    e->accept();
  }
  void keyPressEvent(QKeyEvent* e) override {
    const unsigned key = VirtualKey(e->key());
    // Keys without a code here go to QWidget, which leaves them unaccepted so that the parent
    // window can have them.
    if (key == 0 || m_view == nullptr) {
      QWidget::keyPressEvent(e);
      return;
    }
    m_view->OnKeyDown(key, Modifiers(e->modifiers()));
  }
  // Arrows and Tab belong to the view, not to focus changes.
  bool focusNextPrevChild(bool) override { return false; }

 private:
  CView* m_view;  // null once the view object is gone before its window
};

// The Qt window of a CFrameWnd.
class FrameWindow final : public QMainWindow, public qt::WindowPort {
 public:
  // Only the reference is stored: the frame object is still being constructed at this point, so
  // nothing may be called on it.
  explicit FrameWindow(CFrameWnd& frame) : m_frame(frame) {}

  // Meant to run once per window, since it adds to the menu bar and the panes without clearing
  // them. Qt's parents own the objects made here.
  void Build(std::span<const PopupTemplate> menu, CView& view, int panes) {
    for (const PopupTemplate& popup : menu) {
      QMenu* dropDown = menuBar()->addMenu(Utf8(popup.text));
      // Neighbouring radio items share one exclusive group; a separator or an item of another kind
      // ends it. With radio A, radio B, check C, radio D, choosing A clears B but leaves D alone.
      QActionGroup* group = nullptr;
      for (const MenuItemTemplate& item : popup.items) {
        if (item.style & kMenuSeparator) {
          dropDown->addSeparator();
          group = nullptr;
          continue;
        }
        QAction* action = dropDown->addAction(Utf8(item.text));
        if (!item.accelerator.empty()) {
          QList<QKeySequence> keys;
          // An accelerator may list several keys separated by a bar: "Ctrl+A|F5" makes both work.
          for (const QString& key : Utf8(item.accelerator).split(u'|')) keys.push_back(QKeySequence(key));
          action->setShortcuts(keys);
          // The view has the focus: the keys work anywhere in the window.
          action->setShortcutContext(Qt::WindowShortcut);
        }
        if (item.style & (kMenuCheck | kMenuRadio)) action->setCheckable(true);
        if (item.style & kMenuRadio) {
          if (group == nullptr) group = new QActionGroup(dropDown);
          group->addAction(action);
        } else {
          group = nullptr;
        }
        // The id is copied for the lambda, which outlives this loop. The signal comes from the
        // user's choice and not from setChecked, so CheckMenuItem sends no command. A checkable
        // item has already changed its mark when the command arrives.
        const int id = item.id;
        connect(action, &QAction::triggered, this, [this, id] { m_frame.Dispatch(FrameEvent::Command, id); });
        // If an id occurs twice, the first item stays the one found by Action.
        m_actions.emplace(id, action);
      }
    }
    auto* viewWindow = new ViewWindow(view, this);
    // The view object now reaches its widget and frame; until this point its window calls do
    // nothing.
    view.m_pWindow = viewWindow;
    view.m_pFrame = &m_frame;
    view.m_hWnd = viewWindow;
    setCentralWidget(viewWindow);
    viewWindow->setFocus();
    for (int i = 0; i < panes; ++i) {
      auto* label = new QLabel(this);
      // Plain text keeps Qt from reading markup in a pane's text.
      label->setTextFormat(Qt::PlainText);
      if (i == 0) {
        label->setMinimumWidth(1);  // the first pane gives way when the window narrows
        statusBar()->addWidget(label, 1);
      } else {
        statusBar()->addPermanentWidget(label);
      }
      m_panes.push_back(label);
    }
  }

  QAction* Action(int id) const {
    const auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
  }
  QLabel* Pane(int pane) const {
    // The sign is tested before the cast, which would turn a negative number into a huge index.
    return pane >= 0 && static_cast<std::size_t>(pane) < m_panes.size() ? m_panes[static_cast<std::size_t>(pane)] : nullptr;
  }

  void SetTimer(int id, int elapseMs) override { m_timers.Set(*this, id, elapseMs); }
  void KillTimer(int id) override { m_timers.Kill(*this, id); }
  void AcceptDrops(bool accept) override { setAcceptDrops(accept); }
  void Post(int message) override {
    // A queued call runs on the window's thread; it is dropped if the window goes first.
    QMetaObject::invokeMethod(this, [this, message] { m_frame.Dispatch(FrameEvent::Message, message); },
                              Qt::QueuedConnection);
  }
  // Closes the window; inside the close box's own event, by accepting it.
  void Close() {
    // During a close event it is enough to note the consent; closeEvent acts on it once OnClose
    // returns.
    if (m_inCloseEvent) {
      m_closeAccepted = true;
      return;
    }
    // The flag lets the close event raised by close() pass straight through, without asking
    // OnClose a second time.
    m_closing = true;
    close();
    m_closing = false;
  }

 protected:
  // The close box and close(): OnClose decides, and closes through Close().
  void closeEvent(QCloseEvent* e) override {
    if (m_closing) {
      QMainWindow::closeEvent(e);
      return;
    }
    // An OnClose that does not reach Close() leaves m_closeAccepted false, and the event is then
    // ignored and the window stays open. The flag is cleared first so that an earlier consent does
    // not count.
    m_inCloseEvent = true;
    m_closeAccepted = false;
    m_frame.OnClose();
    m_inCloseEvent = false;
    if (m_closeAccepted) {
      QMainWindow::closeEvent(e);
    } else {
      e->ignore();
    }
  }
  void timerEvent(QTimerEvent* e) override {
    // The event carries Qt's timer id, which is translated to the application's. Timers not
    // started through SetTimer go on to Qt's own handling.
    if (const std::optional<int> timer = m_timers.IdOf(e->timerId())) {
      m_frame.Dispatch(FrameEvent::Timer, *timer);
      return;
    }
    QMainWindow::timerEvent(e);
  }
  void dragEnterEvent(QDragEnterEvent* e) override {
    if (!LocalFiles(e->mimeData()).empty()) e->acceptProposedAction();
  }
  void dragMoveEvent(QDragMoveEvent* e) override {
    if (!LocalFiles(e->mimeData()).empty()) e->acceptProposedAction();
  }
  void dropEvent(QDropEvent* e) override {
    // The names are copied out now because the drag's data does not outlast the drag, while
    // OnDropFiles runs later.
    CStringArray files = LocalFiles(e->mimeData());
    if (files.empty()) return;
    e->acceptProposedAction();
    // Handled once the drag has ended, so that a message box does not hold up the program it came from.
    QMetaObject::invokeMethod(this, [this, files = std::move(files)] { m_frame.OnDropFiles(files); },
                              Qt::QueuedConnection);
  }

 private:
  CFrameWnd& m_frame;
  // Actions by command id; the menus own them.
  std::map<int, QAction*> m_actions;
  // Labels by pane number; the window owns them.
  std::vector<QLabel*> m_panes;
  qt::WindowTimers m_timers;
  bool m_closing = false;        // Close() is closing the window
  bool m_inCloseEvent = false;   // OnClose runs for a close event
  bool m_closeAccepted = false;  // and has closed the window
};

CView::~CView() {
  // The widget can outlive the view object, so it is told to drop its pointer; its handlers then
  // find null and skip the view.
  if (m_pWindow != nullptr) m_pWindow->Detach();
}

void CView::Invalidate() {
  // Only asks for a paint; Qt merges several requests into one and paints from the event loop.
  if (m_pWindow != nullptr) m_pWindow->update();
}

void CView::UpdateWindow() {
  // Paints before returning, so it must not be called from within OnDraw, which would start over.
  if (m_pWindow != nullptr) m_pWindow->repaint();
}

CRect CView::GetClientRect() const {
  if (m_pWindow == nullptr) return {};
  return {0, 0, m_pWindow->width(), m_pWindow->height()};
}

void CView::SetCapture() {
  // Mouse events go to this view, also from outside it, until ReleaseCapture.
  if (m_pWindow != nullptr) m_pWindow->grabMouse();
}

void CView::ReleaseCapture() {
  if (m_pWindow != nullptr) m_pWindow->releaseMouse();
}

// The window exists from here on, so the other methods use m_pWindow without a null test, even
// before Create.
CFrameWnd::CFrameWnd() : m_pWindow(std::make_unique<FrameWindow>(*this)) { m_hWnd = m_pWindow.get(); }

CFrameWnd::~CFrameWnd() {
  // The window is destroyed while the frame's members still exist, because it holds a reference to
  // the frame.
  m_pWindow.reset();
  m_hWnd = nullptr;
}

bool CFrameWnd::Create(const CString& title, std::span<const PopupTemplate> menu, CView& view, int panes, int width,
                       int height) {
  m_pWindow->setWindowTitle(Utf8(title));
  m_pWindow->Build(menu, view, panes);
  // The size covers the menu bar and status bar too, so the view gets less height than this.
  m_pWindow->resize(width, height);
  return true;
}

void CFrameWnd::ShowWindow(bool show) {
  m_pWindow->setVisible(show);
  if (show) m_pWindow->activateWindow();
}

// Takes the same path as the close box: m_closing is not set, so OnClose is asked and may refuse.
void CFrameWnd::SendClose() { m_pWindow->QWidget::close(); }

// The default answer is to close; an override that does not call this keeps the window open.
void CFrameWnd::OnClose() { m_pWindow->Close(); }

void CFrameWnd::SetWindowText(const CString& text) { m_pWindow->setWindowTitle(Utf8(text)); }

CString CFrameWnd::GetWindowText() const { return m_pWindow->windowTitle().toStdString(); }

void CFrameWnd::SetPaneText(int pane, const CString& text) {
  if (QLabel* label = m_pWindow->Pane(pane)) label->setText(Utf8(text));
}

CString CFrameWnd::GetPaneText(int pane) const {
  const QLabel* label = m_pWindow->Pane(pane);
  return label == nullptr ? CString{} : label->text().toStdString();
}

void CFrameWnd::CheckMenuItem(int id, bool checked) {
  if (QAction* action = m_pWindow->Action(id)) action->setChecked(checked);
}

void CFrameWnd::CheckMenuRadioItem(int first, int last, int id) {
  // Both ends are included: first 10, last 12 and id 11 clear 10 and 12 and check 11. Ids without
  // a menu item are skipped.
  for (int i = first; i <= last; ++i) CheckMenuItem(i, i == id);
}

bool CFrameWnd::IsMenuItemChecked(int id) const {
  const QAction* action = m_pWindow->Action(id);
  return action != nullptr && action->isChecked();
}

int CFrameWnd::MessageBox(const CString& text, unsigned type) { return AfxMessageBox(text, type, m_hWnd); }

void CFrameWnd::SetMinimumViewSize(int cx, int cy) {
  // The minimum is set on the view, and the window's layout adds room for the bars. Before Create
  // there is no central widget, and the call does nothing.
  if (QWidget* view = m_pWindow->centralWidget()) view->setMinimumSize(cx, cy);
}

void CFrameWnd::SetIcon(HICON icon) {
  // An HICON here points to a QIcon, and the window takes its own copy. Null leaves the present
  // icon in place.
  if (icon != nullptr) m_pWindow->setWindowIcon(*icon);
}

}  // namespace vlk::ui
