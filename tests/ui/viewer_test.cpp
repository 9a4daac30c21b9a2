// The vlkview window driven through its real widgets (Qt, offscreen): the
// menu and its keys, the picture, navigation by wheel, drags and keys, the
// readout, the levels, bad input, a growing file and the preview that the
// exact overview replaces.
#include <sys/stat.h>

#include <algorithm>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

#include "app/messages.h"
#include "app/selection.h"
#include "app/text_reporter.h"
#include "conversion/conversion_run.h"
#include "conversion/memory_stream.h"
#include "tests/support/gap_corpus.h"
#include "tests/support/decoded_png.h"
#include "tests/support/test_support.h"
#include "conversion/utc_time.h"
#include "platform/file.h"
#include "render/palette.h"
#include "render/recording_scan.h"
#include "render/waterfall.h"
#include "resources/string_table.h"
#include "tools/vlkgen/generator.h"
#include "tools/vlkgen/samples.h"
#include "ui/framework/clipboard.h"
#include "ui/framework/win_app.h"
#include "ui/progress_dlg.h"
#include "ui/resources/viewer_menu.h"
#include "ui/viewer_frame.h"

using vlk::ui::CViewerFrame;

namespace {

// Both overloads take UTF-8. A bare char literal converts equally well to either parameter and
// would not compile, so a literal passed to Q has to be wrapped in std::string first, as the check
// on the ninth marker does.
QString Q(const std::string& text) { return QString::fromStdString(text); }
QString Q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// A recording made by the generator: a noise floor and carriers.
QByteArray Generated(std::uint32_t bins, std::uint64_t sweeps, std::uint64_t startTime = 1262304000) {
  vlk::gen::GeneratorOptions options;
  options.bins = bins;
  options.sweeps = sweeps;
  options.startTime = startTime;
  vlk::gen::RecordingGenerator generator(options);
  QByteArray bytes(static_cast<qsizetype>(vlk::gen::RecordingSize(options)), '\0');
  std::error_code ec;
  generator.Read(bytes.data(), static_cast<std::size_t>(bytes.size()), ec);
  return bytes;
}

// The file is closed when the function returns, so its bytes can be read by the window at once. A
// failed check in here leaves only this helper: the failure is recorded, but the calling test goes
// on. Append mode serves the test in which a recording grows.
void WriteFile(const QString& path, const QByteArray& bytes, QIODevice::OpenMode mode = QIODevice::WriteOnly) {
  QFile file(path);
  QVERIFY2(file.open(mode), qPrintable(path));
  QCOMPARE(file.write(bytes), bytes.size());
}

// Dismisses the next message box with OK and keeps its title and text.
struct BoxWatch {
  // A modal dialog runs its own event loop, so the key or command that opens it does not return
  // until the dialog is gone. The watch therefore has to be armed beforehand, and it acts from a
  // timer inside that inner loop.
  QString title, text;
  int count = 0;
  // The timer's lambda holds its own share of this flag beside the bare pointer to the watch. A
  // callback that fires after the watch has left its scope reads false and returns before it
  // touches the dead object.
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
  void Arm() {
    // A zero timer runs once per turn of the event loop. While no message box is up it arms itself
    // again, so one Arm() covers a box that appears much later, but it dismisses one box and then
    // stops.
    QTimer::singleShot(0, qApp, [this, a = alive] {
      if (!*a) return;
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        title = box->windowTitle();
        text = box->text();
        ++count;
        box->accept();
        return;
      }
      Arm();
    });
  }
  ~BoxWatch() { *alive = false; }
};

// Accepts the next file dialog with the name it proposes, and keeps that name.
struct SaveWatch {
  // The same polling as BoxWatch, with a cast that lets through file dialogs alone. Several
  // watches can thus be armed together, each waiting for its own kind of dialog while the others
  // come and go.
  QString proposed;
  int count = 0;
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
  void Arm() {
    QTimer::singleShot(0, qApp, [this, a = alive] {
      if (!*a) return;
      if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
        proposed = dialog->selectedFiles().value(0);
        ++count;
        // Return in the name field, as a user accepts the name.
        if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
          QTest::keyClick(name, Qt::Key_Return);
        } else {
          // Without the name field the dialog is still closed, or the command that opened it would
          // never return.
          dialog->reject();
        }
        return;
      }
      Arm();
    });
  }
  ~SaveWatch() { *alive = false; }
};

// Acts on the next export dialog (titled "CSVに書き出し", or another title) as a user does, and keeps its summary.
struct ExportWatch {
  // The action runs inside the dialog's event loop and has to bring the dialog to its end itself,
  // by Return or Esc, since the watch does not close it. A check that fails in the action returns
  // from the action, not from the test.
  explicit ExportWatch(std::function<void(QDialog*)> act, QString dialogTitle = QStringLiteral("CSVに書き出し"))
      : action(std::move(act)), title(std::move(dialogTitle)) {}
  std::function<void(QDialog*)> action;
  QString title;
  QString summary;
  int count = 0;
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
  void Arm() {
    QTimer::singleShot(0, qApp, [this, a = alive] {
      if (!*a) return;
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      // Message boxes and file dialogs are QDialogs as well, so the cast alone would catch them
      // too; the exact title picks out the one meant.
      if (dialog != nullptr && dialog->windowTitle() == title) {
        ++count;
        // The summary is taken before the action runs, because the action may close the dialog. If
        // several labels match, the last one found stays.
        for (QLabel* label : dialog->findChildren<QLabel*>()) {
          if (label->text().contains(QStringLiteral("この記録")) || label->text().contains(QStringLiteral("CSV"))) {
            summary = label->text();
          }
        }
        action(dialog);
        return;
      }
      Arm();
    });
  }
  ~ExportWatch() { *alive = false; }
};

// Return on the export dialog's focused field.
void PressReturn(QDialog* dialog) {
  // Keys go to the field with the focus, as typed ones would. When no widget has it, the dialog
  // itself gets the key instead of a null pointer.
  QTest::keyClick(dialog->focusWidget() != nullptr ? dialog->focusWidget() : dialog, Qt::Key_Return);
}

// The table the conversion writes of a recording's bytes with the window options args.
std::string TableOf(const QByteArray& bytes, const vlk::TableArguments& args) {
  // Refused arguments come back as a text starting with "refused: ", so a comparison with a
  // written table fails and shows the reason, where taking the wrong alternative of the variant
  // would throw.
  const auto parsed = vlk::ParseTableArguments(args, false, false);
  if (!std::holds_alternative<vlk::TableChoice>(parsed)) return "refused: " + std::get<std::string>(parsed);
  vlk::MemorySource source({reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<std::size_t>(bytes.size())});
  vlk::MemorySink sink;
  vlk::test::RecordingHost host;
  vlk::ConvertRecording(source, sink, {"in", "out"}, host, std::get<vlk::TableChoice>(parsed).table);
  return sink.Text();
}

class ViewerTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir m_dir;
  vlk::ui::CWinApp m_app;  // titles message boxes "vlkview"
  std::unique_ptr<CViewerFrame> m_frame;

  QMainWindow* Window() { return qobject_cast<QMainWindow*>(m_frame->GetSafeHwnd()); }
  QWidget* View() { return m_frame->m_view.GetSafeHwnd(); }
  // Pane 0 holds the readout under the cursor and the note that no more markers fit, pane 1 is
  // where the preview is announced, and pane 2 holds the extent of the view or of the selection.
  QString Pane(int i) { return Q(m_frame->GetPaneText(i)); }
  QString Path(const QString& name) { return m_dir.filePath(name); }
  vlk::render::ViewRect Rect() { return m_frame->m_view.ViewRect(); }
  // Turns fractions of the plot into a pixel of the view, cut down to whole pixels: 0.25 across a
  // plot 800 wide is plotLeft + 200. The layout is read at each call, so a point taken after the
  // plot changed size fits the new one. A fraction of 1.0 would lie just past the plot.
  QPoint PlotPoint(double across, double down) {
    const auto& layout = m_frame->m_view.Layout();
    return {layout.plotLeft + static_cast<int>(across * layout.plotWidth),
            layout.plotTop + static_cast<int>(down * layout.plotHeight)};
  }
  void Wheel(QPoint at, int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // The turn is given as an angle, where 120 is one notch of a common wheel and 240 two.
    // sendEvent delivers it at once, so the new view can be checked on the next line.
    QWheelEvent event(at, View()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(View(), &event);
  }
  // A failed open is recorded as a failure here, but the calling test carries on.
  void Open(const QString& path) { QVERIFY(m_frame->OpenRecording(path.toStdString())); }

 private slots:
  // The fixed window size matters to later checks: the bounds on the view after a six-pixel drag,
  // and the need for several cells under one pixel, follow from a plot smaller than 1000 × 700.
  // Waiting for exposure makes sure the window is on the screen before keys and mouse are sent.
  void init() {
    m_app.m_appName = "vlkview";
    m_frame = std::make_unique<CViewerFrame>();
    m_frame->Create();
    Window()->resize(1000, 700);
    m_frame->ShowWindow(true);
    QVERIFY(QTest::qWaitForWindowExposed(Window()));
  }
  // Runs after a failed test too, so the next one never meets the old window, its open recording
  // or its markers.
  void cleanup() { m_frame.reset(); }

  void menuAndTitle() {
    QCOMPARE(Window()->windowTitle(), QStringLiteral("vlkview"));
    const QList<QAction*> menus = Window()->menuBar()->actions();
    QCOMPARE(menus.size(), 4);
    QCOMPARE(menus[0]->text(), QStringLiteral("ファイル"));
    QCOMPARE(menus[1]->text(), QStringLiteral("編集"));
    QCOMPARE(menus[2]->text(), QStringLiteral("表示"));
    QCOMPARE(menus[3]->text(), QStringLiteral("ヘルプ"));
    // Each command and its keys, as the menu shows them.
    const struct {
      int menu;
      const char* text;
      const char* keys;
    } items[] = {
        {0, "開く…", "Ctrl+O"}, {0, "閉じる", "Ctrl+W"}, {0, "終了", "Ctrl+Q"}, {2, "全体", "Home"},
        {2, "拡大", "+"},       {2, "縮小", "-"},       {2, "戻る", "Backspace"}, {3, "使い方", "F1"},
        {1, "コピー", "Ctrl+C"}, {1, "表示範囲を選択", "Ctrl+A"}, {1, "選択を解除", "Esc"},
        {1, "マーカーを追加", "M"}, {1, "マーカーを削除", "Del"}, {1, "マーカーをすべて削除", ""},
    };
    // Each command is looked up by its text, so its place within the menu is free. An empty key
    // string stands for a command without a shortcut, whose key sequence also turns into an empty
    // string.
    for (const auto& item : items) {
      QAction* found = nullptr;
      for (QAction* action : menus[item.menu]->menu()->actions()) {
        if (action->text() == QString::fromUtf8(item.text)) found = action;
      }
      QVERIFY2(found != nullptr, item.text);
      QCOMPARE(found->shortcut().toString(), QString::fromUtf8(item.keys));
    }
    // Viridis and the maximum are what a new window starts with; the later tests on levels and
    // colours build on this.
    QVERIFY(m_frame->IsMenuItemChecked(ID_VIEW_VIRIDIS));
    QVERIFY(m_frame->IsMenuItemChecked(ID_VIEW_MAX));
    QCOMPARE(Pane(2), Q(vlk::resources::LoadString(IDS_VIEW_NO_FILE)));
  }

  void opensAndDrawsTheWholeRecording() {
    WriteFile(Path("run1.vlk"), Generated(256, 2000));
    Open(Path("run1.vlk"));
    QCOMPARE(Window()->windowTitle(), QStringLiteral("vlkview - run1.vlk"));
    // A ViewRect reads first sweep, number of sweeps, first bin, number of bins. This one starts
    // at zero and holds counts, so 2000 is a length and not the last index.
    QCOMPARE(Rect(), (vlk::render::ViewRect{0, 2000, 0, 256}));
    QVERIFY(m_frame->m_view.Grid().exact);
    QCOMPARE(Pane(2), QStringLiteral("2,000 スイープ × 256 ビン / 全 2,000 × 256"));
    // The picture fills the view and shows levels, not only paper.
    const auto& image = m_frame->m_view.Image();
    QCOMPARE(image.width, static_cast<std::uint32_t>(View()->width()));
    const auto& layout = m_frame->m_view.Layout();
    // Picture values below kLevels are amplitude colours, while paper and the black of the crosses
    // lie outside that range. One pixel just inside the plot's corner is enough to show that data
    // was drawn there.
    QVERIFY(image.At(static_cast<std::uint32_t>(layout.plotLeft + 5), static_cast<std::uint32_t>(layout.plotTop + 5)) <
            vlk::render::kLevels);
  }

  void navigatesByKeysWheelAndDrags() {
    WriteFile(Path("nav.vlk"), Generated(512, 4000));
    Open(Path("nav.vlk"));
    QWidget* view = View();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Plus);
    // Zooming in halves the sweeps around the middle and leaves the bins alone: of 4000 sweeps,
    // 2000 remain, from 1000 up to 3000.
    QCOMPARE(Rect(), (vlk::render::ViewRect{1000, 2000, 0, 512}));
    QTest::keyClick(view, Qt::Key_Down);  // a quarter of the view later
    // A quarter of the 2000 sweeps in view is 500, so the start goes from 1000 to 1500. Backspace
    // then takes back this one step and not the zoom before it.
    QCOMPARE(Rect().firstSweep, 1500u);
    QTest::keyClick(view, Qt::Key_Backspace);
    QCOMPARE(Rect().firstSweep, 1000u);
    QTest::keyClick(view, Qt::Key_Home);
    QCOMPARE(Rect(), (vlk::render::ViewRect{0, 4000, 0, 512}));

    // The wheel zooms time around the cursor; with Ctrl, frequency.
    Wheel(PlotPoint(0.25, 0.25), 120);
    // One notch keeps four fifths of the span: 4000 sweeps become 3200, and further down 512 bins
    // become 409.6, taken as 410.
    QCOMPARE(Rect().sweeps, 3200u);
    QCOMPARE(Rect().bins, 512u);
    // The cursor is a quarter of the way down, on about sweep 1000. For that sweep to stay there,
    // the view has to start at 1000 - 3200 / 4 = 200; the 50 either way allow for the cursor
    // standing on a whole pixel.
    QVERIFY(Rect().firstSweep > 150 && Rect().firstSweep < 250);  // the sweep at a quarter stays there
    Wheel(PlotPoint(0.5, 0.5), 120, Qt::ControlModifier);
    QCOMPARE(Rect().bins, 410u);
    QTest::keyClick(view, Qt::Key_Home);

    // A left drag zooms into its rectangle, down to a few sweeps and bins, each a block of pixels.
    const QPoint from = PlotPoint(0.5, 0.5);
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(view, from + QPoint(3, 3));
    QTest::mouseMove(view, from + QPoint(6, 6));
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, from + QPoint(6, 6));
    // The plot is less than 700 pixels high, so with 4000 sweeps in view six pixels cover at least
    // 34 of them. Across, 512 bins on fewer than 1000 pixels make at least three bins for the same
    // six pixels.
    QVERIFY(Rect().sweeps <= 70 && Rect().sweeps >= 3);
    QVERIFY(Rect().bins <= 10 && Rect().bins >= 3);
    // Zoomed in this far, each sweep has a grid row of its own and none are merged.
    QVERIFY(m_frame->m_view.Grid().rows == Rect().sweeps);
    // The right drag pans: dragging up shows later sweeps.
    const vlk::render::ViewRect zoomed = Rect();
    QTest::mousePress(view, Qt::RightButton, Qt::NoModifier, from);
    // The move and the release end at different heights, so the checks ask for the direction of
    // the pan and an unchanged number of sweeps, not for an exact first sweep.
    QTest::mouseMove(view, from - QPoint(0, static_cast<int>(m_frame->m_view.Layout().plotHeight / 2)));
    QTest::mouseRelease(view, Qt::RightButton, Qt::NoModifier, from - QPoint(0, 100));
    QVERIFY(Rect().firstSweep > zoomed.firstSweep);
    QCOMPARE(Rect().sweeps, zoomed.sweeps);
    // One Backspace undoes the whole pan: the press, moves and release of a drag count as a single
    // step back.
    QTest::keyClick(view, Qt::Key_Backspace);
    QCOMPARE(Rect(), zoomed);
  }

  void selectsCopiesAndClears() {
    WriteFile(Path("sel.vlk"), Generated(64, 500));
    Open(Path("sel.vlk"));
    QWidget* view = View();
    view->setFocus();
    // Shift+drag selects the whole sweeps and bins under the rectangle, said in the status bar.
    const QPoint from = PlotPoint(0.25, 0.2), to = PlotPoint(0.5, 0.3);
    QTest::mousePress(view, Qt::LeftButton, Qt::ShiftModifier, from);
    QTest::mouseMove(view, to);
    QTest::mouseRelease(view, Qt::LeftButton, Qt::ShiftModifier, to);
    QCOMPARE(Rect(), (vlk::render::ViewRect{0, 500, 0, 64}));  // no zoom
    QVERIFY(m_frame->m_view.Selection().has_value());
    const vlk::render::ViewRect selected = *m_frame->m_view.Selection();
    QCOMPARE(selected, m_frame->m_view.PlotItems({from.x(), from.y()}, {to.x(), to.y()}));
    QCOMPARE(selected.firstBin, 16u);
    QCOMPARE(selected.firstSweep, 100u);
    const vlk::RecordingHeader& header = m_frame->m_doc.Header();
    QCOMPARE(Pane(2), QString("選択 %1 – %2 Hz  2010-01-01T00:00:10.000000Z – %3  %4 ビン × %5 スイープ")
                          .arg(header.ColumnFrequency(selected.firstBin))
                          .arg(header.ColumnFrequency(selected.firstBin + selected.bins - 1))
                          .arg(Q(vlk::UtcText(1262304000000000 + std::int64_t(selected.firstSweep + selected.sweeps - 1) * 100000)))
                          .arg(selected.bins)
                          .arg(selected.sweeps));

    // Ctrl+C: its cells as tab-separated text.
    std::string expected;
    QVERIFY(!vlk::WindowText(m_frame->m_doc.Index(),
                             {selected.firstSweep, selected.sweeps, selected.firstBin, selected.bins}, expected));
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(Q(vlk::ui::AfxGetClipboardText()), Q(expected));
    QVERIFY(Q(expected).startsWith(QString("Time (UTC)\t%1\t").arg(header.ColumnFrequency(16))));

    // Esc clears it; without a selection Ctrl+C copies the sweep under the cursor across the view.
    QTest::keyClick(view, Qt::Key_Escape);
    QVERIFY(!m_frame->m_view.Selection().has_value());
    QCOMPARE(Pane(2), QStringLiteral("500 スイープ × 64 ビン / 全 500 × 64"));
    QTest::mouseMove(view, PlotPoint(0.5, 0.5));
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    QVERIFY(!vlk::WindowText(m_frame->m_doc.Index(), {250, 1, 0, 64}, expected));
    QCOMPARE(Q(vlk::ui::AfxGetClipboardText()), Q(expected));

    // Ctrl+A selects the view; too many cells for the clipboard are said, with the command that writes them.
    QTest::keyClick(view, Qt::Key_Plus);
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(*m_frame->m_view.Selection(), Rect());
    WriteFile(Path("big.vlk"), Generated(512, 4000));
    Open(Path("big.vlk"));
    QVERIFY(!m_frame->m_view.Selection().has_value());
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    BoxWatch box;
    box.Arm();
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(box.count, 1);
    QVERIFY2(box.text.contains(QStringLiteral("2048000 セル")) && box.text.contains(QStringLiteral("CSVに書き出しますか")) &&
                 box.text.endsWith(u' ' + Path("big.vlk")),
             qPrintable(box.text));
    QCOMPARE(Q(vlk::ui::AfxGetClipboardText()), Q(expected));  // left as it was
    // Return takes the offer (はい): the export dialog of the selection comes.
    Window()->activateWindow();
    QTRY_VERIFY(Window()->isActiveWindow());
    bool offered = false;
    std::function<void()> answer = [&] {
      if (auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        QCOMPARE(question->defaultButton()->text(), QStringLiteral("はい"));
        QTest::keyClick(question, Qt::Key_Return);
        offered = true;
        return;
      }
      QTimer::singleShot(0, qApp, answer);
    };
    QTimer::singleShot(0, qApp, answer);
    ExportWatch options{[](QDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); }};
    options.Arm();
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    QVERIFY(offered);
    QCOMPARE(options.count, 1);
    QVERIFY2(options.summary.startsWith(QStringLiteral("4,001 行 × 514 列")), qPrintable(options.summary));
  }

  // The command offered for a selection too large to copy, pasted into a shell, names the file and runs
  // nothing of its name (a command substitution, backquotes, a quote); a control character shows as '?'.
  void theCommandOfferedIsQuotedForTheShell() {
    const QString name = QString::fromUtf8("run$(touch PWNED)`id`'s \x01.vlk");
    WriteFile(Path(name), Generated(512, 400));
    Open(Path(name));
    QWidget* view = View();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    BoxWatch box;
    box.Arm();
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(box.count, 1);
    const QString command = box.text.section(u'\n', -1);
    QVERIFY2(command.startsWith(QStringLiteral("vlk2csv ")) && !command.contains(u'\x01'), qPrintable(command));
    // vlk2csv as a shell function that prints its arguments, one a line.
    QProcess shell;
    shell.setWorkingDirectory(m_dir.path());
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("vlk2csv() { printf '%s\\n' \"$@\"; }; ") + command});
    QVERIFY(shell.waitForFinished(10000));
    QCOMPARE(shell.exitCode(), 0);
    const QStringList words = QString::fromUtf8(shell.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(words, QStringList{Q(vlk::DisplayPath(Path(name).toStdString()))});
    QVERIFY(!QFile::exists(Path("PWNED")));
  }

  // A recording whose clock stepped back: its second hundred sweeps bear the first
  // hundred's times. A selection in the second half, exported with the dialog's values
  // as they were filled, holds exactly its sweeps, none of the first half's.
  void exportsExactlyTheSelectedSweepsWhereTheClockSteppedBack() {
    const QByteArray once = Generated(16, 100);
    const QByteArray bytes = once + once.mid(vlk::kHeaderSize);
    WriteFile(Path("back.vlk"), bytes);
    Open(Path("back.vlk"));
    QWidget* view = View();
    view->setFocus();
    QTest::mousePress(view, Qt::LeftButton, Qt::ShiftModifier, PlotPoint(0.2, 0.6));
    QTest::mouseMove(view, PlotPoint(0.4, 0.8));
    QTest::mouseRelease(view, Qt::LeftButton, Qt::ShiftModifier, PlotPoint(0.4, 0.8));
    const vlk::render::ViewRect selected = *m_frame->m_view.Selection();
    QVERIFY(selected.firstSweep >= 100);
    QVERIFY(selected.sweeps > 10);
    ExportWatch options{[](QDialog* dialog) { PressReturn(dialog); }};
    options.Arm();
    SaveWatch save;
    save.Arm();
    BoxWatch box;
    box.Arm();
    QTest::keyClick(view, Qt::Key_E, Qt::ControlModifier);
    QTRY_COMPARE(box.count, 1);
    QFile written(Path("back.csv"));
    QVERIFY(written.open(QIODevice::ReadOnly));
    const std::string table = written.readAll().toStdString();
    QCOMPARE(std::count(table.begin(), table.end(), '\n'), static_cast<long>(selected.sweeps + 1));
    vlk::CsvOptions exact;
    exact.firstSweep = selected.firstSweep;
    exact.endSweep = selected.firstSweep + selected.sweeps;
    exact.firstBin = selected.firstBin;
    exact.endBin = selected.firstBin + selected.bins;
    vlk::MemorySource source({reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<std::size_t>(bytes.size())});
    vlk::MemorySink sink;
    vlk::test::RecordingHost host;
    vlk::ConvertRecording(source, sink, {"in", "out"}, host, exact);
    QCOMPARE(table, sink.Text());
  }

  // A span of a long recording is counted on a worker: the dialog says it is
  // counting and takes keys meanwhile; Return given during the count writes
  // once the count is in, and Esc during one closes the dialog at once.
  void theExportDialogCountsALongSpanOnAWorker() {
    const QByteArray bytes = Generated(1024, 10000);  // 10 MB of sweeps, 100 ms apart
    WriteFile(Path("long.vlk"), bytes);
    Open(Path("long.vlk"));
    QWidget* view = View();
    view->setFocus();
    vlk::TableArguments args;
    args.from = "1262304100";
    args.to = "1262304200";
    // Reads that take a while, so that the count is sure to be going on when looked at.
    class SlowReads final : public vlk::platform::IoFaultHook {
     public:
      SlowReads() : m_previous(vlk::platform::SetIoFaultHook(this)) {}
      ~SlowReads() override { vlk::platform::SetIoFaultHook(m_previous); }
      std::optional<vlk::platform::IoFault> Before(vlk::platform::IoCall call, std::size_t) override {
        if (call == vlk::platform::IoCall::Read) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return std::nullopt;
      }

     private:
      vlk::platform::IoFaultHook* m_previous;
    };
    for (const bool write : {false, true}) {
      QFile::remove(Path("long.csv"));
      Window()->activateWindow();
      QTRY_VERIFY(Window()->isActiveWindow());
      QString during;
      bool live = false;
      ExportWatch options{[&](QDialog* dialog) {
        const QList<QLineEdit*> fields = dialog->findChildren<QLineEdit*>();
        fields[2]->setText(Q(*args.from));
        fields[3]->setText(Q(*args.to));
        if (write) {
          PressReturn(dialog);
        } else {
          QTest::qWait(300);  // the fields' timer starts the count
        }
        for (QLabel* label : dialog->findChildren<QLabel*>()) {
          if (label->text().contains(QStringLiteral("数えています"))) during = label->text();
        }
        // The window thread was not held: the dialog is still up, counting.
        live = dialog->isVisible();
        if (!write) QTest::keyClick(dialog, Qt::Key_Escape);
      }};
      options.Arm();
      SaveWatch save;
      BoxWatch box;
      if (write) {
        save.Arm();
        box.Arm();
      }
      {
        const SlowReads slow;
        QTest::keyClick(view, Qt::Key_E, Qt::ControlModifier);
        if (write) QTRY_COMPARE(box.count, 1);
      }
      QCOMPARE(options.count, 1);
      QCOMPARE(during, QStringLiteral("指定の時間のスイープを数えています…"));
      QVERIFY(live);
      if (!write) {
        QCOMPARE(save.count, 0);
        QVERIFY(!QFile::exists(Path("long.csv")));
        continue;
      }
      QTRY_COMPARE(box.count, 1);
      QCOMPARE(save.count, 1);
      QFile written(Path("long.csv"));
      QVERIFY(written.open(QIODevice::ReadOnly));
      const std::string table = written.readAll().toStdString();
      QCOMPARE(table, TableOf(bytes, args));
      QCOMPARE(std::count(table.begin(), table.end(), '\n'), 1001L);
    }
  }

  void exportsTheSelectionOrTheWholeRecordingToCsv() {
    const QByteArray bytes = Generated(64, 500);
    WriteFile(Path("exp.vlk"), bytes);
    Open(Path("exp.vlk"));
    QWidget* view = View();
    view->setFocus();
    // Ctrl+E, Return, Return on a fresh window: the whole recording as the plain table, beside it as exp.csv.
    {
      ExportWatch options{[](QDialog* dialog) {
        const QList<QLineEdit*> fields = dialog->findChildren<QLineEdit*>();
        QCOMPARE(fields.size(), 5);
        for (int i = 0; i < 4; ++i) QVERIFY(fields[i]->text().isEmpty());  // all bins, all sweeps
        QCOMPARE(fields[4]->text(), QStringLiteral("1"));
        QTRY_VERIFY(fields[0]->hasFocus());
        PressReturn(dialog);
      }};
      options.Arm();
      SaveWatch save;
      save.Arm();
      BoxWatch box;
      box.Arm();
      QTest::keyClick(view, Qt::Key_E, Qt::ControlModifier);
      QCOMPARE(options.count, 1);
      QCOMPARE(options.summary, QStringLiteral("501 行 × 66 列のCSVになります(見出しの1行を含む)。\n"
                                               "表計算ソフト(1,048,576 行 × 16,384 列)に収まります。"));
      QCOMPARE(save.count, 1);
      QCOMPARE(save.proposed, Path("exp.csv"));
      QTRY_COMPARE(box.count, 1);
      QVERIFY2(box.text.contains(QStringLiteral("exp.csv")), qPrintable(box.text));
      QFile written(Path("exp.csv"));
      QVERIFY(written.open(QIODevice::ReadOnly));
      QCOMPARE(written.readAll().toStdString(), TableOf(bytes, {}));
    }
    // A selection fills the band and the span; the time column, every 3 sweeps by their mean.
    QTest::mousePress(view, Qt::LeftButton, Qt::ShiftModifier, PlotPoint(0.1, 0.1));
    QTest::mouseRelease(view, Qt::LeftButton, Qt::ShiftModifier, PlotPoint(0.3, 0.6));
    const vlk::render::ViewRect selected = *m_frame->m_view.Selection();
    vlk::TableArguments args;
    QVERIFY(!vlk::SetWindowArguments(m_frame->m_doc.Index(),
                                     {selected.firstSweep, selected.sweeps, selected.firstBin, selected.bins}, args));
    QVERIFY(args.fmin && args.fmax && args.from && args.to);
    QFile::remove(Path("exp.csv"));
    Window()->activateWindow();
    QTRY_VERIFY(Window()->isActiveWindow());
    {
      ExportWatch options{[&](QDialog* dialog) {
        const QList<QLineEdit*> fields = dialog->findChildren<QLineEdit*>();
        QCOMPARE(fields[0]->text(), Q(*args.fmin));
        QCOMPARE(fields[3]->text(), Q(*args.to));
        const QList<QComboBox*> choices = dialog->findChildren<QComboBox*>();
        QCOMPARE(choices.size(), 4);
        choices[0]->setCurrentIndex(1);  // iso
        fields[4]->setText(QStringLiteral("3"));
        choices[1]->setCurrentIndex(2);  // mean
        PressReturn(dialog);
      }};
      options.Arm();
      SaveWatch save;
      save.Arm();
      BoxWatch box;
      box.Arm();
      QTest::keyClick(view, Qt::Key_E, Qt::ControlModifier);
      QTRY_COMPARE(box.count, 1);
      QFile written(Path("exp.csv"));
      QVERIFY(written.open(QIODevice::ReadOnly));
      const std::string table = written.readAll().toStdString();
      vlk::TableArguments chosen = args;
      chosen.time = "iso";
      chosen.every = "3";
      chosen.reduce = "mean";
      QCOMPARE(table, TableOf(bytes, chosen));
      QCOMPARE(std::count(table.begin(), table.end(), '\n'), static_cast<long>((selected.sweeps + 2) / 3 + 1));
    }
    // The form Excel workbook: the dialog says so, the Save dialog proposes exp.xlsx, and a workbook is written.
    QFile::remove(Path("exp.csv"));
    Window()->activateWindow();
    QTRY_VERIFY(Window()->isActiveWindow());
    {
      QString said;
      ExportWatch options{[&](QDialog* dialog) {
        dialog->findChildren<QComboBox*>()[3]->setCurrentIndex(1);
        QTRY_VERIFY(std::ranges::any_of(dialog->findChildren<QLabel*>(), [&](QLabel* label) {
          if (!label->text().contains(QStringLiteral("Excel ワークブック"))) return false;
          said = label->text();
          return true;
        }));
        PressReturn(dialog);
      }};
      options.Arm();
      SaveWatch save;
      save.Arm();
      BoxWatch box;
      box.Arm();
      QTest::keyClick(view, Qt::Key_E, Qt::ControlModifier);
      QTRY_COMPARE(box.count, 1);
      QCOMPARE(save.proposed, Path("exp.xlsx"));
      QVERIFY2(box.text.contains(QStringLiteral("exp.xlsx")), qPrintable(box.text));
      // The selection's sweeps and bins, with a date and the raw time columns.
      QCOMPARE(said, Q(vlk::GroupedNumber(selected.sweeps) + " 行 × " + vlk::GroupedNumber(selected.bins + 3) +
                       " 列の Excel ワークブックになります(見出しの行を除く)。\n"
                       "1 枚のシート(1 枚 1,048,575 行まで)に書き出します。"));
      QFile written(Path("exp.xlsx"));
      QVERIFY(written.open(QIODevice::ReadOnly));
      QCOMPARE(written.read(4), QByteArray("PK\x03\x04", 4));
      QVERIFY(!QFile::exists(Path("exp.csv")));
    }
    // A band outside the recording: the dialog says what the recording holds and writes nothing.
    QFile::remove(Path("exp.xlsx"));
    Window()->activateWindow();
    QTRY_VERIFY(Window()->isActiveWindow());
    {
      QString said;
      ExportWatch options{[&](QDialog* dialog) {
        dialog->findChildren<QLineEdit*>()[0]->setText(QStringLiteral("9G"));
        dialog->findChildren<QLineEdit*>()[1]->clear();
        PressReturn(dialog);
        QVERIFY(dialog->isVisible());
        for (QLabel* label : dialog->findChildren<QLabel*>()) {
          if (label->text().startsWith(QStringLiteral("この記録"))) said = label->text();
        }
        QTest::keyClick(dialog->focusWidget(), Qt::Key_Escape);
      }};
      options.Arm();
      QTest::keyClick(view, Qt::Key_E, Qt::ControlModifier);
      QCOMPARE(options.count, 1);
      QCOMPARE(said, QStringLiteral("この記録の周波数は 2400000000 – 2406300000 Hz です。指定の帯域にはビンがありません。"));
      QVERIFY(!QFile::exists(Path("exp.csv")));
    }
  }

  void exportsThePictureAsVlk2pngDrawsItsWindow() {
    WriteFile(Path("pic.vlk"), Generated(300, 3000));
    Open(Path("pic.vlk"));
    QWidget* view = View();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Plus);
    Wheel(PlotPoint(0.3, 0.5), 240, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_Down);
    const vlk::render::ViewRect rect = Rect();
    QVERIFY(rect.firstSweep > 0 && rect.bins < 300);
    const auto window = m_frame->m_view.PictureOptions();
    // The size asked first (the window's plot area proposed), then the Save dialog: the
    // same bytes as vlk2png with the same window and --size.
    struct Case {
      const char* width;  // typed into the fields; null: the proposed size taken with Return
      const char* height;
      bool min = false;   // drawn as 最小 (the view's reduction from then on)
    };
    const Case cases[] = {{nullptr, nullptr}, {"640", "480"}, {"1", "1"}, {"1500", "1100"}, {"7", "300"},
                          {"640", "480", true}};
    for (const Case& c : cases) {
      if (c.min) m_frame->SendCommand(ID_VIEW_MIN);
      const QString width = c.width ? QString(c.width) : QString::number(window.width);
      const QString height = c.height ? QString(c.height) : QString::number(window.height);
      qInfo("size %s", qPrintable(width + "x" + height));
      QFile::remove(Path("pic.png"));
      {
        ExportWatch size{[&](QDialog* dialog) {
                           const QList<QLineEdit*> fields = dialog->findChildren<QLineEdit*>();
                           QCOMPARE(fields.size(), 2);
                           QCOMPARE(fields[0]->text(), QString::number(window.width));
                           QCOMPARE(fields[1]->text(), QString::number(window.height));
                           QTRY_VERIFY(fields[0]->hasFocus());
                           if (c.width) {
                             fields[0]->setText(width);
                             fields[1]->setText(height);
                           }
                           PressReturn(dialog);
                         },
                         QStringLiteral("画像の大きさ")};
        size.Arm();
        SaveWatch save;
        save.Arm();
        BoxWatch box;
        box.Arm();
        // Ctrl+S once; then the command (the window need not be active again between the dialogs).
        if (&c == cases) {
          QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
        } else {
          m_frame->SendCommand(ID_FILE_EXPORT_PNG);
        }
        QCOMPARE(size.count, 1);
        QCOMPARE(save.proposed, Path("pic.png"));
        QTRY_COMPARE(box.count, 1);
        QVERIFY2(box.text.startsWith(Path("pic.png")), qPrintable(box.text));
      }
      // vlk2png with the same window and size.
      vlk::TableArguments args;
      QVERIFY(!vlk::SetWindowArguments(m_frame->m_doc.Index(), {rect.firstSweep, rect.sweeps, rect.firstBin, rect.bins},
                                       args));
      QStringList arguments{Path("pic.vlk"), "-q", "-o", Path("cli.png"), "--size", width + "x" + height};
      if (c.min) arguments << "--reduce" << "min";
      for (const auto& [name, value] : {std::pair{"--fmin", args.fmin}, std::pair{"--fmax", args.fmax},
                                        std::pair{"--from", args.from}, std::pair{"--to", args.to}}) {
        QVERIFY(value.has_value());
        arguments << name << Q(*value);
      }
      QCOMPARE(QProcess::execute(QStringLiteral(VLK2PNG_PATH), arguments), 0);
      QFile viewer(Path("pic.png")), cli(Path("cli.png"));
      QVERIFY(viewer.open(QIODevice::ReadOnly) && cli.open(QIODevice::ReadOnly));
      const QByteArray a = viewer.readAll(), b = cli.readAll();
      QVERIFY(a.size() > 100);
      QVERIFY(a == b);
    }
  }

  // What the window shows of a view is what its Ctrl+S writes at the window's plot size: the plot,
  // the time labels left of it and the frequency labels below it, pixel for pixel, where the one
  // drawer puts them beside the plot (only the title and the margins differ).
  void theScreenIsItsExportedPicture() {
    // A recording, and two an hour apart joined: the picture file of a view with a break is the view too.
    WriteFile(Path("same.vlk"), Generated(300, 3000));
    WriteFile(Path("joined.vlk"), Generated(300, 1500) + Generated(300, 1500, 1262307600).mid(vlk::kHeaderSize));
    // Too large to read at once: the worker reads its segments exactly, one after the other.
    WriteFile(Path("large.vlk"), Generated(4100, 3100) + Generated(4100, 3100, 1262307600).mid(vlk::kHeaderSize));
    for (const QString& name : {QStringLiteral("same"), QStringLiteral("joined"), QStringLiteral("large")}) {
      qInfo("%s", qPrintable(name));
      Open(Path(name + ".vlk"));
      QWidget* view = View();
      view->setFocus();
      const bool joined = name != QStringLiteral("same");
      // The rows go by time once the recording's segments are read.
      if (joined) QTRY_VERIFY(m_frame->m_view.TimeRows().has_value());
      for (const bool zoomed : {false, true}) {
        if (zoomed) {
          QTest::keyClick(view, Qt::Key_Plus);
          Wheel(PlotPoint(0.3, 0.5), 240, Qt::ControlModifier);
        }
        QTRY_VERIFY_WITH_TIMEOUT(m_frame->m_view.Grid().exact, 20000);
        QCOMPARE(m_frame->m_view.TimeRows().has_value(), joined);
        QFile::remove(Path(name + ".png"));
        {
          ExportWatch size{[](QDialog* dialog) { PressReturn(dialog); }, QStringLiteral("画像の大きさ")};
          size.Arm();
          SaveWatch save;
          save.Arm();
          BoxWatch box;
          box.Arm();
          m_frame->SendCommand(ID_FILE_EXPORT_PNG);
          QTRY_COMPARE(box.count, 1);
        }
        const QImage exported(Path(name + ".png"));
        QVERIFY(!exported.isNull());
        const auto& screen = m_frame->m_view.Image();
        const auto& layout = m_frame->m_view.Layout();
        const auto colour = [&](int x, int y) {
          const vlk::render::Rgb c = screen.palette[screen.At(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y))];
          return qRgb(c.r, c.g, c.b);
        };
        // The exported plot: inside the outline whose top edge runs along the row above the plot.
        const int top = layout.plotTop, width = static_cast<int>(layout.plotWidth);
        int left = -1;
        for (int x = 1; left < 0 && x + width + 1 <= exported.width(); ++x) {
          bool run = true;
          for (int k = -1; k <= width && run; ++k) run = exported.pixel(x + k, top - 1) == qRgb(0, 0, 0);
          if (run) left = x;
        }
        QVERIFY(left > 0);
        const int dx = layout.plotLeft - left, bottom = top + static_cast<int>(layout.plotHeight);
        int differing = 0;
        for (int y = top - 10; y < bottom + 30; ++y) {
          for (int x = 12; x < left + width; ++x) differing += exported.pixel(x, y) != colour(x + dx, y);
        }
        QCOMPARE(differing, 0);
      }
    }
  }

  // Two recordings an hour apart joined: the whole view shows the hour as a band of the no-data
  // colour across the plot, labelled beside it; the band's pixels show no sweep to the readout,
  // a selection or a marker, and the rows either side of it are the sweeps either side of the break.
  void aBreakIsALabelledBandThatShowsNoSweep() {
    WriteFile(Path("gap.vlk"), Generated(256, 1000) + Generated(256, 1000, 1262307600).mid(vlk::kHeaderSize));
    Open(Path("gap.vlk"));
    QWidget* view = View();
    view->setFocus();
    QTRY_VERIFY(m_frame->m_view.TimeRows().has_value());
    const vlk::render::TimeLayout time = *m_frame->m_view.TimeRows();
    QCOMPARE(time.bands.size(), std::size_t{1});
    QCOMPARE(time.bands[0].at.sweep, 1000u);
    QVERIFY2(Q(time.bands[0].label).startsWith("+58 min"), time.bands[0].label.c_str());
    const auto& layout = m_frame->m_view.Layout();
    const auto& image = m_frame->m_view.Image();
    QCOMPARE(layout.plotHeight, static_cast<std::uint32_t>(time.height));
    const int bandTop = layout.plotTop + time.bands[0].top, bandMiddle = bandTop + time.bandHeight / 2;
    for (int y = bandTop; y < bandTop + time.bandHeight; ++y) {
      for (std::uint32_t x = 0; x < layout.plotWidth; ++x) {
        QCOMPARE(image.At(static_cast<std::uint32_t>(layout.plotLeft) + x, static_cast<std::uint32_t>(y)), vlk::render::kNoData);
      }
    }
    // Its label: ink left of the plot on the band's line.
    int ink = 0;
    for (int x = 0; x < layout.plotLeft - vlk::render::kTick; ++x) {
      ink += image.At(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(bandMiddle)) != vlk::render::kPaper;
    }
    QVERIFY(ink > 0);

    const QPoint onBand(PlotPoint(0.5, 0).x(), bandMiddle);
    QTest::mouseMove(view, onBand);
    QCOMPARE(Pane(0), QString());
    QCOMPARE(m_frame->m_view.PlotItems(vlk::ui::CPoint{onBand.x(), onBand.y()}, vlk::ui::CPoint{onBand.x(), onBand.y()}).sweeps, 0u);
    QTest::keyClick(view, Qt::Key_M);
    QVERIFY(m_frame->m_view.Markers().empty());
    QTest::mousePress(view, Qt::LeftButton, Qt::ShiftModifier, onBand - QPoint(5, 0));
    QTest::mouseMove(view, onBand + QPoint(5, 0));
    QTest::mouseRelease(view, Qt::LeftButton, Qt::ShiftModifier, onBand + QPoint(5, 0));
    QVERIFY(!m_frame->m_view.Selection().has_value());
    // Across the band: the sweeps from above it to below it.
    const QPoint above = onBand - QPoint(0, time.bandHeight), below = onBand + QPoint(0, time.bandHeight);
    const vlk::render::ViewRect across =
        m_frame->m_view.PlotItems(vlk::ui::CPoint{above.x(), above.y()}, vlk::ui::CPoint{below.x(), below.y()});
    QVERIFY(across.firstSweep < 1000 && across.firstSweep + across.sweeps > 1000);
    // The first row below the band holds the first sweep after the break, the last above it the one before.
    QTest::mouseMove(view, QPoint(onBand.x(), bandTop + time.bandHeight));
    QVERIFY2(Pane(0).contains("#1000 "), qPrintable(Pane(0)));
    QTest::mouseMove(view, QPoint(onBand.x(), bandTop - 1));
    const QRegularExpressionMatch last = QRegularExpression(R"(#(\d+) .*\((\d+) x )").match(Pane(0));
    QVERIFY2(last.hasMatch(), qPrintable(Pane(0)));
    QCOMPARE(last.captured(1).toULongLong() + last.captured(2).toULongLong(), 1000u);
    QTest::keyClick(view, Qt::Key_M);
    QCOMPARE(m_frame->m_view.Markers().size(), std::size_t{1});
    QCOMPARE(m_frame->m_view.Markers()[0].sweep, last.captured(1).toULongLong());
  }

  // Over the gap corpus (pauses from a second to years, steps back, breaks at the first and the
  // last sweep, two sweeps, one stamp throughout) every view draws: rows by time where there is a
  // break, each band showing no sweep, every other row of the plot a sweep.
  void everyRecordingOfTheGapCorpusDraws() {
    for (const vlk::test::gaps::CorpusCase& c : vlk::test::gaps::Corpus()) {
      qInfo("%s", c.what);
      vlk::RecordingHeader h = vlk::test::WorkedHeader();
      h.binCount = 16;
      vlk::test::RecordingBuilder builder(h);
      const std::vector<std::int64_t>& times = c.stamps.Times();
      for (std::size_t s = 0; s < times.size(); ++s) {
        std::vector<std::uint8_t> raw(16, static_cast<std::uint8_t>(40 + s % 20));
        builder.Sweep(static_cast<std::uint32_t>(times[s] / vlk::test::gaps::kSecond),
                      static_cast<std::uint32_t>(times[s] % vlk::test::gaps::kSecond), raw);
      }
      const std::vector<unsigned char>& bytes = builder.Bytes();
      WriteFile(Path("corpus.vlk"), QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
      Open(Path("corpus.vlk"));
      QTRY_VERIFY(m_frame->m_doc.Segments() != nullptr);
      QTRY_COMPARE(m_frame->m_view.TimeRows().has_value(), c.breaks > 0);
      const auto& layout = m_frame->m_view.Layout();
      QVERIFY(layout.plotHeight > 0 && m_frame->m_view.Grid().rows > 0);
      std::vector<int> bandPixels;
      if (const auto& time = m_frame->m_view.TimeRows()) {
        QVERIFY(!time->bands.empty() && time->bands.size() <= c.breaks);
        for (const auto& band : time->bands) {
          for (int y = band.top; y < band.top + time->bandHeight; ++y) bandPixels.push_back(y);
        }
      }
      for (int y = 0; y < static_cast<int>(layout.plotHeight); y += 5) {
        QTest::mouseMove(View(), QPoint(PlotPoint(0.5, 0).x(), layout.plotTop + y));
        if (std::find(bandPixels.begin(), bandPixels.end(), y) == bandPixels.end()) {
          QVERIFY2(Pane(0).contains("  #"), qPrintable(QString("%1: %2").arg(y).arg(Pane(0))));
        }
      }
      for (const int y : bandPixels) {
        QTest::mouseMove(View(), QPoint(PlotPoint(0.5, 0).x(), layout.plotTop + y));
        QCOMPARE(Pane(0), QString());
      }
    }
  }

  // A recording that grows across a new gap: its whole view goes on by time, the new break shown.
  void aRecordingGrowingAcrossAGapShowsTheBreak() {
    const QByteArray later = Generated(128, 600, 1262307600).mid(vlk::kHeaderSize);
    WriteFile(Path("growing.vlk"), Generated(128, 800));
    Open(Path("growing.vlk"));
    QTRY_VERIFY(m_frame->m_doc.Segments() != nullptr);
    QVERIFY(!m_frame->m_view.TimeRows().has_value());
    WriteFile(Path("growing.vlk"), later.left(300 * (8 + 128)), QIODevice::Append);
    QTRY_COMPARE_WITH_TIMEOUT(Rect().sweeps, 1100u, 2000);
    QTRY_VERIFY(m_frame->m_view.TimeRows().has_value());
    QCOMPARE(m_frame->m_view.TimeRows()->bands.size(), std::size_t{1});
    QCOMPARE(m_frame->m_view.TimeRows()->bands[0].at.sweep, 800u);
    // And on again: the segment after the break grows.
    WriteFile(Path("growing.vlk"), later.mid(300 * (8 + 128)), QIODevice::Append);
    QTRY_COMPARE_WITH_TIMEOUT(Rect().sweeps, 1400u, 2000);
    QTRY_COMPARE(m_frame->m_view.TimeRows()->segments.back().segment.sweepCount, 600u);
    QCOMPARE(m_frame->m_view.TimeRows()->bands.size(), std::size_t{1});
  }

  // Ctrl+S draws on the progress window's worker, so the window shows it and takes
  // キャンセル, Esc and its close box meanwhile: each stops the fold between its
  // pieces, and the old picture stays as it was, no temporary file beside it.
  void cancelledPictureExportLeavesTheOldFile_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("キャンセル") << "button";
    QTest::newRow("Esc") << "Esc";
    QTest::newRow("the close box") << "close";
  }
  void cancelledPictureExportLeavesTheOldFile() {
    QFETCH(QString, how);
    const QByteArray recording = Generated(4000, 12000);
    WriteFile(Path("slow.vlk"), recording);
    Open(Path("slow.vlk"));
    QTRY_VERIFY_WITH_TIMEOUT(m_frame->m_doc.Cache().Complete(), 20000);  // the overview reads no more
    const QByteArray old("an old picture");
    WriteFile(Path("slow.png"), old);
    const QStringList before = QDir(m_dir.path()).entryList(QDir::Files);
    bool shown = false;
    // The watches below look no more once the export has returned.
    const auto alive = std::make_shared<bool>(true);
    // The progress window, once it shows, stopped as a user stops it.
    std::function<void()> watch = [&, alive] {
      if (!*alive) return;
      for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* progress = dynamic_cast<vlk::ui::CProgressDlg*>(vlk::ui::CWnd::FromHandle(window));
        if (progress == nullptr || !window->isVisible()) continue;
        shown = true;
        if (how == QStringLiteral("button")) {
          QTest::mouseClick(qobject_cast<QPushButton*>(progress->GetDlgItem(IDCANCEL)), Qt::LeftButton);
        } else if (how == QStringLiteral("Esc")) {
          QTest::keyClick(progress->GetDlgItem(IDCANCEL), Qt::Key_Escape);
        } else {
          window->close();
        }
        return;
      }
      QTimer::singleShot(10, qApp, watch);
    };
    {
      ExportWatch size{[](QDialog* dialog) { PressReturn(dialog); }, QStringLiteral("画像の大きさ")};
      size.Arm();
      SaveWatch save;
      save.Arm();
      // Every read off the window's thread waits a while, so the picture takes seconds to draw
      // while the window repaints as fast as ever; the picture's bytes are counted.
      struct SlowReads final : vlk::platform::IoFaultHook {
        SlowReads() { previous = vlk::platform::SetIoFaultHook(this); }
        ~SlowReads() override { vlk::platform::SetIoFaultHook(previous); }
        std::optional<vlk::platform::IoFault> Before(vlk::platform::IoCall call, std::size_t size) override {
          if (call == vlk::platform::IoCall::Read && std::this_thread::get_id() != window) {
            bytes += size;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
          }
          return std::nullopt;
        }
        vlk::platform::IoFaultHook* previous = nullptr;
        const std::thread::id window = std::this_thread::get_id();
        std::atomic<std::uint64_t> bytes{0};
      } slow;
      // The question whether to replace the old picture answered Yes; any other box would be
      // the end of a run that was not stopped.
      int replaceAsked = 0;
      QStringList otherBoxes;
      std::function<void()> answer = [&, alive] {
        if (!*alive) return;
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
          if (box->button(QMessageBox::Yes) != nullptr) {
            ++replaceAsked;
            box->button(QMessageBox::Yes)->click();
          } else {
            otherBoxes << box->text();
            box->accept();
          }
        }
        if (!shown || replaceAsked == 0) QTimer::singleShot(10, qApp, answer);
      };
      QTimer::singleShot(10, qApp, answer);
      QTimer::singleShot(10, qApp, watch);
      QTest::keyClick(View(), Qt::Key_S, Qt::ControlModifier);
      *alive = false;
      QCOMPARE(save.count, 1);
      QCOMPARE(save.proposed, Path("slow.png"));
      QCOMPARE(replaceAsked, 1);
      QVERIFY2(otherBoxes.isEmpty(), qPrintable(otherBoxes.join(u'\n')));
      // The fold gave up part way, not at the end of the recording.
      QVERIFY2(slow.bytes.load() < static_cast<std::uint64_t>(recording.size()),
               qPrintable(QString::number(slow.bytes.load()) + " bytes read"));
    }
    QVERIFY(shown);
    QFile kept(Path("slow.png"));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), old);
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files), before);
    QVERIFY(Window()->isVisible());
    QCOMPARE(Window()->windowTitle(), QStringLiteral("vlkview - slow.vlk"));
  }

  void refusesAPictureSizeAsVlk2pngDoesAndEscCancels() {
    WriteFile(Path("size.vlk"), Generated(64, 200));
    Open(Path("size.vlk"));
    QWidget* view = View();
    view->setFocus();
    const struct {
      const char* width;
      const char* height;
    } cases[] = {{"0", "480"}, {"8193", "10"}, {"640", ""}, {"64x", "48"}, {"-5", "5"}, {"1e3", "5"}};
    for (const auto& c : cases) {
      qInfo("size %s x %s", c.width, c.height);
      QString said;
      bool stayed = false;
      ExportWatch size{[&](QDialog* dialog) {
                         const QList<QLineEdit*> fields = dialog->findChildren<QLineEdit*>();
                         QCOMPARE(fields.size(), 2);
                         fields[0]->setText(c.width);
                         fields[1]->setText(c.height);
                         PressReturn(dialog);
                         // Refused: the dialog stays and says why, in vlk2png's words.
                         stayed = dialog->isVisible();
                         for (QLabel* label : dialog->findChildren<QLabel*>()) {
                           if (label->text().startsWith(QStringLiteral("--size"))) said = label->text();
                         }
                         QTest::keyClick(dialog->focusWidget() != nullptr ? dialog->focusWidget() : dialog, Qt::Key_Escape);
                       },
                       QStringLiteral("画像の大きさ")};
      size.Arm();
      // No Save dialog should come, but if one did, an unwatched one would block the test for
      // good. The watch closes it and its count then shows the failure. When nothing comes, the
      // timer still pending finds the flag cleared at the end of the loop body.
      SaveWatch save;
      save.Arm();
      if (&c == cases) {
        QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
      } else {
        m_frame->SendCommand(ID_FILE_EXPORT_PNG);
      }
      QCOMPARE(size.count, 1);
      QVERIFY(stayed);
      // The expected words come from the shared refusal text, given the two fields joined by an x:
      // "64x" and "48" become "64xx48".
      QCOMPARE(said, Q(vlk::SizeRefusalText(std::string(c.width) + "x" + c.height, 8192)));
      QCOMPARE(save.count, 0);  // Esc: no Save dialog, nothing written
      QVERIFY(!QFile::exists(Path("size.png")));
    }
  }

  void readsOutTheCellUnderTheCursor() {
    // The lambda is called on the spot. The byte array makes its own copy, so the vector may go
    // when the lambda returns.
    WriteFile(Path("worked.vlk"), [] {
      const std::vector<unsigned char> bytes = vlk::gen::WorkedRecording();
      return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    }());
    Open(Path("worked.vlk"));
    QTest::mouseMove(View(), PlotPoint(0.9, 0.9));  // the last bin of the second sweep
    // The recording has two sweeps and three bins, so 0.9 falls on index 1 down (1.8 cut to 1) and
    // on index 2 across (2.7 cut to 2). Both numbers count from zero.
    QCOMPARE(Pane(0), QStringLiteral("2010-01-01T00:00:01.999999Z  #1   2401000000 Hz  #2   -109.7000"));
    QTest::mouseMove(View(), PlotPoint(0.1, 0.1));
    QCOMPARE(Pane(0), QStringLiteral("2010-01-01T00:00:00.123456Z  #0   2400000000 Hz  #0   -110"));
    // Many cells under one pixel: their max and mean too.
    WriteFile(Path("wide.vlk"), Generated(4096, 3000));
    Open(Path("wide.vlk"));
    QTest::mouseMove(View(), PlotPoint(0.5, 0.5));
    // 4096 bins and 3000 sweeps on a plot under 1000 × 700 put more than four of each under one
    // pixel, so a single value no longer describes what is drawn there.
    QVERIFY2(Pane(0).contains(QStringLiteral(": max ")) && Pane(0).contains(QStringLiteral(", mean ")), qPrintable(Pane(0)));
  }

  void levelsColoursAndReductions() {
    WriteFile(Path("levels.vlk"), Generated(256, 1000));
    Open(Path("levels.vlk"));
    // A copy and not a reference, since the levels change below and are compared with this
    // starting range.
    const vlk::render::AmplitudeRange automatic = m_frame->m_view.Range();
    // Dragging the top of the colour bar down lowers the high end; no rereading is needed.
    const auto& layout = m_frame->m_view.Layout();
    const QPoint top(layout.barLeft + 5, layout.plotTop + 2);
    QTest::mousePress(View(), Qt::LeftButton, Qt::NoModifier, top);
    QTest::mouseMove(View(), top + QPoint(0, static_cast<int>(layout.plotHeight / 4)));
    QTest::mouseRelease(View(), Qt::LeftButton, Qt::NoModifier, top + QPoint(0, static_cast<int>(layout.plotHeight / 4)));
    QVERIFY(m_frame->m_view.Range().high < automatic.high - 1);
    QCOMPARE(m_frame->m_view.Range().low, automatic.low);
    QTest::keyClick(View(), Qt::Key_A);
    QCOMPARE(m_frame->m_view.Range().high, automatic.high);

    // L: the levels typed. Values that make no range are refused in the dialog, which stays.
    struct Typed {
      const char* low;
      const char* high;
      bool taken;
    };
    // In turn: no number, ends the wrong way round, ends that are equal and so span nothing, and a
    // proper range with a fraction.
    for (const Typed& t : {Typed{"-100", "x", false}, Typed{"-40", "-100", false}, Typed{"-40", "-40", false},
                           Typed{"-110.5", "-60", true}}) {
      QString note;
      bool stayed = false;
      ExportWatch levels{[&](QDialog* dialog) {
                           const auto edits = dialog->findChildren<QLineEdit*>();
                           QCOMPARE(edits.size(), 2);
                           edits[0]->setText(QString::fromUtf8(t.low));
                           edits[1]->setText(QString::fromUtf8(t.high));
                           QTest::keyClick(edits[1], Qt::Key_Return);
                           stayed = dialog->isVisible();
                           for (QLabel* label : dialog->findChildren<QLabel*>()) {
                             if (label->text().contains(QStringLiteral("下端と上端"))) note = label->text();
                           }
                           // An accepted range has already closed the dialog through Return. Esc
                           // is only for the refused ones, which stay open and would hold up the
                           // command.
                           if (stayed) QTest::keyClick(dialog, Qt::Key_Escape);
                         },
                         QStringLiteral("表示レベル")};
      levels.Arm();
      m_frame->SendCommand(ID_VIEW_LEVELS);
      QCOMPARE(levels.count, 1);
      QCOMPARE(stayed, !t.taken);
      QCOMPARE(note.isEmpty(), t.taken);
    }
    // The last pair typed is the only one accepted, and it is taken over exactly, without rounding
    // to whole numbers.
    QCOMPARE(m_frame->m_view.Range().low, -110.5);
    QCOMPARE(m_frame->m_view.Range().high, -60.0);
    // The window is active again once the dialog is gone.
    Window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Window()));
    QTest::keyClick(View(), Qt::Key_A);
    QCOMPARE(m_frame->m_view.Range().high, automatic.high);

    const auto palette = m_frame->m_view.Image().palette;
    m_frame->SendCommand(ID_VIEW_GRAY);
    QVERIFY(m_frame->IsMenuItemChecked(ID_VIEW_GRAY));
    QVERIFY(!m_frame->IsMenuItemChecked(ID_VIEW_VIRIDIS));
    QVERIFY(m_frame->m_view.Image().palette != palette);
    // The maximum comes last on purpose: it is the reduction the automatic range was taken with,
    // so the switch to the minimum below is a real change from it.
    for (int id : {ID_VIEW_MEAN, ID_VIEW_MIN, ID_VIEW_MAX}) {
      m_frame->SendCommand(id);
      QVERIFY(m_frame->IsMenuItemChecked(id));
    }
    m_frame->SendCommand(ID_VIEW_MIN);
    // The A key put the levels back to automatic, so they follow the reduction: a range fitted to
    // minima ends below one fitted to maxima.
    QVERIFY(m_frame->m_view.Range().high < automatic.high);  // the minima are lower
  }

  void sidePlotsFollowTheCursor() {
    WriteFile(Path("side.vlk"), Generated(256, 500));
    Open(Path("side.vlk"));
    // Taken by value before the side plots are on, because the layout read afterwards already has
    // the room for them taken away.
    const std::uint32_t wide = m_frame->m_view.Layout().plotWidth;
    QTest::keyClick(View(), Qt::Key_S);
    QVERIFY(m_frame->IsMenuItemChecked(ID_VIEW_SIDE_PLOTS));
    const auto& layout = m_frame->m_view.Layout();
    QVERIFY(layout.sideSize > 0 && layout.plotWidth <= wide);
    // The spectrum below the plot: ink once the cursor is over a row.
    const auto inked = [&] {
      const auto& image = m_frame->m_view.Image();
      const int top = layout.plotTop + static_cast<int>(layout.plotHeight) + layout.sideGap;
      int ink = 0;
      // Counts pixels other than paper in the strip below the plot, past the gap. The outermost
      // pixel on each side is left out, so that only the inside of the strip counts.
      for (int y = top + 1; y < top + layout.sideSize - 1; ++y) {
        for (int x = layout.plotLeft + 1; x < layout.plotLeft + static_cast<int>(layout.plotWidth) - 1; ++x) {
          if (image.At(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)) != vlk::render::kPaper) ++ink;
        }
      }
      return ink;
    };
    // The mouse has not been moved over this window yet, so there is no row whose spectrum could
    // be drawn.
    QCOMPARE(inked(), 0);
    QTest::mouseMove(View(), PlotPoint(0.5, 0.5));
    // A curve across the plot should leave about a pixel or more in each column; half the width is
    // a bound that a few stray dots would not reach.
    QVERIFY(inked() > static_cast<int>(layout.plotWidth) / 2);
    QTest::keyClick(View(), Qt::Key_S);
    QCOMPARE(m_frame->m_view.Layout().sideSize, 0);
  }

  void marksCellsListsThemAndDeletesTheOneUnderTheCursor() {
    WriteFile(Path("mark.vlk"), Generated(256, 500));
    Open(Path("mark.vlk"));
    QWidget* view = View();
    view->setFocus();
    // These references are held through the whole test and show the view's state as it changes. A
    // value that has to survive a change, such as marker 1 before the zoom, is copied instead.
    const auto& layout = m_frame->m_view.Layout();
    const auto& markers = m_frame->m_view.Markers();
    const auto& image = m_frame->m_view.Image();
    const auto at = [&](int x, int y) { return image.At(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)); };
    // The table's corner at the plot's lower left: colours before the first marker, paper after.
    const int tableX = layout.plotLeft + 8, tableY = layout.plotTop + static_cast<int>(layout.plotHeight) - 8;
    QVERIFY(at(tableX, tableY) < vlk::render::kLevels);

    // M marks the cell under the cursor; the table holds what the readout says of it.
    const QPoint first = PlotPoint(0.3, 0.4);
    QTest::mouseMove(view, first);
    const QString readout = Pane(0);
    QTest::keyClick(view, Qt::Key_M);
    QCOMPARE(markers.size(), std::size_t{1});
    // The same pixel given for both corners yields the single cell under it.
    const vlk::render::ViewRect cell = m_frame->m_view.PlotItems({first.x(), first.y()}, {first.x(), first.y()});
    QCOMPARE(markers[0], (vlk::render::Marker{cell.firstSweep, cell.firstBin}));
    const auto& rows = m_frame->m_view.MarkerRows();
    QCOMPARE(rows.size(), std::size_t{1});
    QVERIFY2(readout.startsWith(Q(rows[0].time + "  #" + std::to_string(cell.firstSweep) + "   " +
                                  std::to_string(rows[0].frequencyHz) + " Hz")),
             qPrintable(readout));
    QVERIFY(readout.contains(Q("   " + rows[0].amplitude)));
    QCOMPARE(at(tableX, tableY), vlk::render::kPaper);
    // A cross on the cell: black arms a few pixels off its middle, the cell itself in sight.
    const auto crossAt = [&](const vlk::render::Marker& marker) {
      // MarkerPixel gives nothing for a marker outside the picture, which counts as no cross. The
      // position is worked out from the rectangle the grid was drawn for, so it matches the pixels
      // now in the image.
      const auto pixel = vlk::render::MarkerPixel(m_frame->m_view.Grid().rect, layout.plotWidth, layout.plotHeight, marker);
      if (!pixel) return false;
      const int x = layout.plotLeft + pixel->first, y = layout.plotTop + pixel->second;
      return at(x + 5, y) == vlk::render::kBlack && at(x, y + 5) == vlk::render::kBlack && at(x, y) < vlk::render::kLevels;
    };
    QVERIFY(crossAt(markers[0]));

    // Seven more; a ninth is refused, said in the status bar.
    for (int i = 1; i < 8; ++i) {
      QTest::mouseMove(view, PlotPoint(0.1 * i, 0.1));
      QTest::keyClick(view, Qt::Key_M);
    }
    QCOMPARE(markers.size(), std::size_t{8});
    QCOMPARE(rows.size(), std::size_t{8});
    QCOMPARE(rows[3].deltaSeconds.front(), '-');  // earlier than marker 1
    QTest::mouseMove(view, PlotPoint(0.9, 0.9));
    QTest::keyClick(view, Qt::Key_M);
    QCOMPARE(markers.size(), std::size_t{8});
    QCOMPARE(Pane(0), Q(std::string("マーカーは 8 個までです。Delete でカーソルの下のマーカーを削除できます。")));

    // Zoomed in, marker 1 stays on its sweep and bin.
    const vlk::render::Marker one = markers[0];
    QTest::mouseMove(view, first);
    // Zooming at the marked point keeps that cell under the cursor and therefore in view. Two
    // notches on each axis leave 320 of 500 sweeps and about 164 of 256 bins.
    Wheel(first, 240);
    Wheel(first, 240, Qt::ControlModifier);
    QVERIFY(Rect().sweeps < 500 && Rect().bins < 256);
    QVERIFY(crossAt(one));

    // Delete a few pixels off a marker removes it, and the next becomes marker 1; away from every marker, nothing.
    const auto pixel = vlk::render::MarkerPixel(Rect(), layout.plotWidth, layout.plotHeight, one);
    QVERIFY(pixel.has_value());
    // Three pixels right and two up is off the marker's middle but still near enough for Delete to
    // find it.
    QTest::mouseMove(view, QPoint(layout.plotLeft + pixel->first + 3, layout.plotTop + pixel->second - 2));
    QTest::keyClick(view, Qt::Key_Delete);
    QCOMPARE(markers.size(), std::size_t{7});
    QVERIFY(markers[0] != one);
    QVERIFY(rows[0].deltaSeconds.empty());
    // The cursor has not moved, but no marker is near it now: the view starts at about sweep 72,
    // and the seven left sit at about sweep 50, above its top edge.
    QTest::keyClick(view, Qt::Key_Delete);
    QCOMPARE(markers.size(), std::size_t{7});

    // マーカーをすべて削除, and closing the file, clear them.
    m_frame->SendCommand(ID_EDIT_CLEAR_MARKERS);
    QVERIFY(markers.empty());
    // A new marker is set so that closing the file has something to clear.
    QTest::keyClick(view, Qt::Key_M);
    QCOMPARE(markers.size(), std::size_t{1});
    m_frame->SendCommand(ID_FILE_CLOSE);
    QVERIFY(markers.empty() && rows.empty());
  }

  void badInputIsSaidAndTheWindowStays() {
    WriteFile(Path("good.vlk"), Generated(64, 100));
    // With a good recording open first, each refusal below can be seen to leave it and its title
    // in place.
    Open(Path("good.vlk"));
    QByteArray version2 = Generated(64, 10);
    // The byte at index 3 of the header holds the version, so this one change makes an otherwise
    // whole recording one of version 2.
    version2[3] = 2;
    WriteFile(Path("v2.vlk"), version2);
    WriteFile(Path("short.vlk"), Generated(64, 1).left(20));
    QDir(m_dir.path()).mkdir(QStringLiteral("folder.vlk"));
    // Opening a named pipe for reading normally waits until someone writes to it, and here nobody
    // does. A window that did not turn the pipe away would hang at this case and not just fail it.
    QVERIFY(::mkfifo(Path("pipe.vlk").toLocal8Bit().constData(), 0600) == 0);
    const struct {
      const char* name;
      int opening;
      const char* reason;
    } cases[] = {
        {"v2.vlk", IDS_BAD_VERSION, "The file version is 2, not 3"},
        {"short.vlk", IDS_BAD_VERSION, "The file ends inside the header, after 20 of 34 bytes"},
        {"folder.vlk", IDS_OPEN_FAILED, "Is a directory"},
        {"pipe.vlk", IDS_OPEN_FAILED, "Not a regular file: vlkview reads a recording at any position"},
        {"missing.vlk", IDS_OPEN_FAILED, "No such file or directory"},
    };
    for (const auto& c : cases) {
      BoxWatch box;
      box.Arm();
      // The message box comes up inside this call, so the watch has already counted it when the
      // call returns false.
      QVERIFY(!m_frame->OpenRecording(Path(c.name).toStdString()));
      QCOMPARE(box.count, 1);
      QCOMPARE(box.title, QStringLiteral("vlkview"));
      const QString expected = Q(vlk::resources::LoadString(c.opening)) + u' ' + Path(c.name) + u':';
      QVERIFY2(box.text.startsWith(expected) && box.text.contains(QString::fromUtf8(c.reason)), qPrintable(box.text));
      QCOMPARE(Window()->windowTitle(), QStringLiteral("vlkview - good.vlk"));
    }
    m_frame->SendCommand(ID_FILE_CLOSE);
    QCOMPARE(Window()->windowTitle(), QStringLiteral("vlkview"));
  }

  void followsAGrowingFile() {
    const QByteArray all = Generated(128, 3000);
    const qsizetype record = 8 + 128;
    // The file ends 50 bytes into sweep 1001, as a recording still being written may. The view
    // counts the 1000 whole sweeps and leaves the broken one out.
    WriteFile(Path("growing.vlk"), all.left(34 + 1000 * record + 50));
    Open(Path("growing.vlk"));
    QCOMPARE(Rect().sweeps, 1000u);
    // The piece starts at the cut and is exactly 1000 records long, so it completes the broken
    // sweep and leaves another one unfinished after sweep 2000.
    WriteFile(Path("growing.vlk"), all.mid(34 + 1000 * record + 50, 1000 * record), QIODevice::Append);
    QTRY_COMPARE_WITH_TIMEOUT(Rect().sweeps, 2000u, 1500);  // the whole stays the whole
    // End: a zoomed view follows the end.
    QTest::keyClick(View(), Qt::Key_Plus);
    QTest::keyClick(View(), Qt::Key_End);
    QVERIFY(m_frame->IsMenuItemChecked(ID_VIEW_FOLLOW_END));
    // Plus leaves 1000 of the 2000 sweeps in view. End moves them to the last sweeps, 1000 up to
    // 2000, and turns following on, so the next piece shifts the view without widening it.
    QCOMPARE(Rect().firstSweep + Rect().sweeps, 2000u);
    WriteFile(Path("growing.vlk"), all.mid(34 + 2000 * record + 50), QIODevice::Append);
    QTRY_COMPARE_WITH_TIMEOUT(Rect().firstSweep + Rect().sweeps, 3000u, 1500);
    QCOMPARE(Rect().sweeps, 1000u);
  }

  // cat other.vlk > shown.vlk: another recording, shown anew from its own header, with nothing of the old one
  // kept; a file that is no recording any more closes the old one. Either is said.
  void aRecordingWrittenInItsPlaceIsShownAnew() {
    WriteFile(Path("shown.vlk"), Generated(128, 3000));
    Open(Path("shown.vlk"));
    QTest::keyClick(View(), Qt::Key_Plus);
    QTest::keyClick(View(), Qt::Key_A, Qt::ControlModifier);
    QVERIFY(m_frame->m_view.Selection().has_value());
    const struct {
      const char* name;
      std::uint32_t bins;
      std::uint64_t sweeps;
      int text;
    } cases[] = {
        {"fewer bins", 32, 500, IDS_VIEW_REPLACED},
        {"more bins and sweeps", 256, 4000, IDS_VIEW_REPLACED},
        {"no recording", 0, 0, IDS_VIEW_REPLACED_UNREADABLE},
    };
    for (const auto& c : cases) {
      BoxWatch box;
      box.Arm();
      WriteFile(Path("shown.vlk"), c.bins > 0 ? Generated(c.bins, c.sweeps) : QByteArray(100, 'x'));
      QTRY_COMPARE_WITH_TIMEOUT(box.count, 1, 5000);
      const QString lead = Q(vlk::ui::AfxFormatString(vlk::resources::LoadString(c.text), {Path("shown.vlk").toStdString(), ""}));
      QVERIFY2(box.text.startsWith(lead.left(lead.indexOf(u'。') + 1)), qPrintable(QString(c.name) + ": " + box.text));
      if (c.text == IDS_VIEW_REPLACED_UNREADABLE) {
        QVERIFY(!m_frame->m_doc.IsOpen());
        QCOMPARE(Window()->windowTitle(), QStringLiteral("vlkview"));
        continue;
      }
      QCOMPARE(m_frame->m_doc.Header().binCount, c.bins);
      QCOMPARE(Rect(), (vlk::render::ViewRect{0, c.sweeps, 0, c.bins}));
      QVERIFY(!m_frame->m_view.Selection().has_value());
      QTRY_VERIFY_WITH_TIMEOUT(m_frame->m_doc.Cache().Complete(), 10000);
      QCOMPARE(m_frame->m_doc.Cache().ExactSweeps(), m_frame->m_doc.Sweeps());
      QVERIFY(!m_frame->m_doc.Worker().Error());
    }
  }

  // A recording cut while shown (the same header, fewer sweeps): the window says so, as
  // vlk2csv does, and shows what remains from the start, its time axis and overview those of
  // the sweeps left.
  void aRecordingCutWhileShownIsSaidAndShownAsWhatRemains() {
    const QByteArray whole = Generated(64, 3000);
    WriteFile(Path("cut.vlk"), whole);
    Open(Path("cut.vlk"));
    QTRY_VERIFY_WITH_TIMEOUT(m_frame->m_doc.Cache().Complete(), 10000);
    BoxWatch box;
    box.Arm();
    const qsizetype record = 8 + 64;
    WriteFile(Path("cut.vlk"), whole.left(vlk::kHeaderSize + 1200 * record));
    QTRY_COMPARE_WITH_TIMEOUT(box.count, 1, 5000);
    QCOMPARE(box.text, Q(vlk::ui::AfxFormatString(vlk::resources::LoadString(IDS_VIEW_SHRUNK),
                                                  {Path("cut.vlk").toStdString(), "3000", "1200"})));
    QCOMPARE(m_frame->m_doc.Sweeps(), 1200u);
    QCOMPARE(Rect(), (vlk::render::ViewRect{0, 1200, 0, 64}));
    QTRY_VERIFY_WITH_TIMEOUT(m_frame->m_doc.Cache().Complete(), 10000);
    QCOMPARE(m_frame->m_doc.Cache().ExactSweeps(), 1200u);
    QVERIFY(!m_frame->m_doc.Worker().Error());
  }

  // Ctrl+E and Ctrl+S after the path was pointed at another recording (latest.vlk -> next one): refused,
  // saying so, and nothing written; the window keeps showing what it showed.
  void exportsRefuseAPathThatNamesAnotherFileNow() {
    WriteFile(Path("first.vlk"), Generated(64, 300));
    WriteFile(Path("second.vlk"), Generated(64, 300));
    QVERIFY(QFile::link(Path("first.vlk"), Path("latest.vlk")));
    Open(Path("latest.vlk"));
    QVERIFY(QFile::remove(Path("latest.vlk")) && QFile::link(Path("second.vlk"), Path("latest.vlk")));
    QWidget* view = View();
    view->setFocus();
    const QString reason = QStringLiteral("The path names another file than the recording shown");
    {
      ExportWatch options{[](QDialog* dialog) { PressReturn(dialog); }};
      options.Arm();
      SaveWatch save;
      save.Arm();
      BoxWatch box;
      box.Arm();
      QTest::keyClick(view, Qt::Key_E, Qt::ControlModifier);
      QCOMPARE(save.count, 1);
      QTRY_COMPARE(box.count, 1);
      QVERIFY2(box.text.contains(reason) && box.text.contains(Path("latest.vlk")), qPrintable(box.text));
      QVERIFY(!QFile::exists(save.proposed));
    }
    {
      ExportWatch size{[](QDialog* dialog) { PressReturn(dialog); }, QStringLiteral("画像の大きさ")};
      size.Arm();
      SaveWatch save;
      save.Arm();
      BoxWatch box;
      box.Arm();
      m_frame->SendCommand(ID_FILE_EXPORT_PNG);
      QCOMPARE(save.count, 1);
      QTRY_COMPARE(box.count, 1);
      QVERIFY2(box.text.contains(reason), qPrintable(box.text));
      QVERIFY(!QFile::exists(save.proposed));
    }
    QCOMPARE(Window()->windowTitle(), QStringLiteral("vlkview - latest.vlk"));
  }

  // A window made short (500 x 60) keeps the view at the least size its picture needs.
  void keepsAMinimumSize() {
    WriteFile(Path("small.vlk"), Generated(64, 100));
    Open(Path("small.vlk"));
    const auto [width, height] = vlk::render::MinimumViewSize(64);
    Window()->resize(500, 60);
    QTRY_VERIFY(View()->width() >= static_cast<int>(width) && View()->height() >= static_cast<int>(height));
    QTRY_VERIFY(m_frame->m_view.Layout().plotHeight >= 64 && m_frame->m_view.Layout().plotWidth >= 64);
    QCOMPARE(m_frame->m_view.Image().pixels.size(), std::size_t(m_frame->m_view.Image().width) * m_frame->m_view.Image().height);
  }

  void quitsByMenuAndCloseBox() {
    WriteFile(Path("quit.vlk"), Generated(64, 100));
    Open(Path("quit.vlk"));
    // The menu command hides the window and closes the recording, but the frame object lives on.
    // It can be shown again to try the close box as a second way out.
    m_frame->SendCommand(ID_APP_EXIT);
    QVERIFY(!Window()->isVisible());
    QVERIFY(!m_frame->m_doc.IsOpen());
    m_frame->ShowWindow(true);
    QVERIFY(Window()->close());
    QVERIFY(!Window()->isVisible());
  }

  void previewGivesWayToTheExactOverview() {
    // Enough bytes that the first picture comes from the cache's samples, and a half of them too.
    WriteFile(Path("long.vlk"), Generated(2048, 30000));
    Open(Path("long.vlk"));
    QVERIFY(!m_frame->m_view.Grid().exact);
    QTRY_VERIFY_WITH_TIMEOUT(!m_frame->m_view.IsPreview(), 20000);
    // The cache is waited for separately from the preview, so the check does not depend on which
    // of the two is finished first.
    QTRY_VERIFY_WITH_TIMEOUT(m_frame->m_doc.Cache().Complete(), 20000);
    QVERIFY(!Pane(1).contains(Q(vlk::resources::LoadString(IDS_VIEW_PREVIEW))));
    // A zoomed part too wide to read at once is drawn from the cache, then read exactly by the worker.
    m_frame->SendCommand(ID_VIEW_ZOOM_IN);
    QTRY_VERIFY_WITH_TIMEOUT(m_frame->m_view.Grid().exact, 20000);
    // The rectangle is compared too, because an exact grid left from the whole recording would
    // pass the wait above without belonging to the zoomed view.
    QCOMPARE(m_frame->m_view.Grid().rect, Rect());
  }

  // The whole of a recording too long to read at once, once the pass has read it, shows the cells
  // vlk2png draws of it at the plot's size, whichever reduction is shown.
  void theWholeViewOnceReadIsVlk2pngsPicture() {
    const QByteArray bytes = Generated(2048, 30000);
    WriteFile(Path("whole.vlk"), bytes);
    Open(Path("whole.vlk"));
    QVERIFY(!m_frame->m_view.Grid().exact);
    vlk::MemorySource source({reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<std::size_t>(bytes.size())});
    for (const auto& [id, reduction] : {std::pair{ID_VIEW_MAX, vlk::Reduction::Max}, std::pair{ID_VIEW_MIN, vlk::Reduction::Min},
                                        std::pair{ID_VIEW_MEAN, vlk::Reduction::Mean}}) {
      m_frame->SendCommand(id);
      QTRY_VERIFY_WITH_TIMEOUT(m_frame->m_view.Grid().exact && m_frame->m_view.Grid().Plane(reduction).rows > 0, 20000);
      const vlk::render::ViewGrid& grid = m_frame->m_view.Grid();
      QCOMPARE(grid.rect, (vlk::render::ViewRect{0, 30000, 0, 2048}));
      vlk::render::ScanOptions options;
      options.reduction = reduction;
      options.width = grid.columns;
      options.height = grid.rows;
      options.inputSize = static_cast<std::uint64_t>(bytes.size());
      options.positions = &source;
      vlk::PositionalStream unused(source);
      const vlk::render::RecordingScan png = vlk::render::ScanRecording(unused, options);
      const vlk::render::Waterfall& shown = grid.Plane(reduction);
      QCOMPARE(shown.rows, png.waterfall.rows);
      QCOMPARE(shown.columns, png.waterfall.columns);
      QVERIFY(shown.rowPresent == png.waterfall.rowPresent);
      QVERIFY(shown.ranks == png.waterfall.ranks);
      QCOMPARE(shown.means.size(), png.waterfall.means.size());
      QVERIFY(std::equal(shown.means.begin(), shown.means.end(), png.waterfall.means.begin(),
                         [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }));

      // So every pixel of the plot on the screen is vlk2png's --no-labels picture of the plot's size.
      vlk::render::RenderOptions picture = m_frame->m_view.PictureOptions();
      picture.labels = false;
      picture.inputSize = static_cast<std::uint64_t>(bytes.size());
      picture.positions = &source;
      vlk::PositionalStream stream(source);
      std::vector<unsigned char> encoded;
      QVERIFY(!vlk::render::RenderWaterfall(stream, picture, encoded).error);
      const vlk::test::DecodedPng decoded = vlk::test::DecodePng(encoded);
      const vlk::render::ViewLayout& layout = m_frame->m_view.Layout();
      QCOMPARE(decoded.width, layout.plotWidth);
      QCOMPARE(decoded.height, layout.plotHeight);
      const std::vector<vlk::render::Rgb> palette = vlk::render::MakePalette(picture.colormap);
      const vlk::render::IndexedImage& screen = m_frame->m_view.Image();
      std::uint64_t differ = 0;
      for (std::uint32_t y = 0; y < layout.plotHeight; ++y) {
        for (std::uint32_t x = 0; x < layout.plotWidth; ++x) {
          const std::uint8_t index = screen.At(static_cast<std::uint32_t>(layout.plotLeft) + x,
                                               static_cast<std::uint32_t>(layout.plotTop) + y);
          if (!(palette[index] == decoded.At(x, y))) ++differ;
        }
      }
      QCOMPARE(differ, std::uint64_t{0});
    }
  }
};

}  // namespace

// Provides main() with a QApplication and runs the slots of the class. As the class is declared in
// a .cpp, the code moc makes for it has to be included after it.
QTEST_MAIN(ViewerTest)
#include "viewer_test.moc"
