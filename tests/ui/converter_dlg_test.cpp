// The vlkconv dialog driven through its real widgets: layout, keyboard, the
// file dialogs, the conversion and its progress window, the alerts, the log,
// the command line and drops.
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <type_traits>

#include "app/converter.h"
#include "app/messages.h"
#include "app/progress.h"
#include "conversion/memory_stream.h"
#include "conversion/recording_format.h"
#include "platform/file.h"
#include "tests/support/test_support.h"
#include "tools/vlkgen/generator.h"
#include "ui/converter_app.h"
#include "ui/converter_dlg.h"
#include "ui/progress_dlg.h"
#include "ui/resources/dialog_template.h"
#include "resources/string_table.h"

using vlk::ui::CConverterDlg;
using vlk::ui::CProgressDlg;

namespace {

// The Qt window of a dialog object.
QDialog* W(vlk::ui::CDialog& dialog) { return qobject_cast<QDialog*>(dialog.GetSafeHwnd()); }

// The dialog object of a Qt window, when it is one of type T.
template <class T>
T* DialogOf(QObject* window) {
  return dynamic_cast<T*>(vlk::ui::CWnd::FromHandle(qobject_cast<QWidget*>(window)));
}

QString Q(const std::string& text) { return QString::fromStdString(text); }

// The worked recording: 3 bins at 2.4 GHz, two sweeps; version as given.
QByteArray Recording(std::uint32_t version = 3) {
  std::vector<unsigned char> bytes = vlk::test::WorkedRecording();
  vlk::WriteBigEndian(bytes.data(), version, 4);
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

using vlk::test::kWorkedCsv;

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
  QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs action on the next modal widget of type T once it is up (For), or on
// the next visible top-level window of type T such as the progress window
// (ForWindow), while the caller's click runs that widget's modal loop. The
// watch ends with the object.
class ModalWatch {
 public:
  template <class T>
  static ModalWatch For(std::function<void(T*)> action) {
    ModalWatch watch;
    Schedule<T>(watch.m_alive, std::move(action), false);
    return watch;
  }
  template <class T>
  static ModalWatch ForWindow(std::function<void(T*)> action) {
    ModalWatch watch;
    Schedule<T>(watch.m_alive, std::move(action), true);
    return watch;
  }
  ModalWatch(ModalWatch&&) = default;
  ~ModalWatch() {
    if (m_alive) *m_alive = false;
  }

 private:
  ModalWatch() : m_alive(std::make_shared<bool>(true)) {}

  template <class T>
  static T* Find(bool topLevel) {
    // A dialog object of the framework is found by its window.
    auto as = [](QWidget* window) -> T* {
      if (window == nullptr || !window->isVisible()) return nullptr;
      if constexpr (std::is_base_of_v<vlk::ui::CWnd, T>) {
        return DialogOf<T>(window);
      } else {
        return dynamic_cast<T*>(window);
      }
    };
    if (!topLevel) return as(QApplication::activeModalWidget());
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (T* found = as(window)) return found;
    }
    return nullptr;
  }

  template <class T>
  static void Schedule(std::shared_ptr<bool> alive, std::function<void(T*)> action, bool topLevel) {
    QTimer::singleShot(topLevel ? 10 : 0, qApp, [alive, action, topLevel] {
      if (!*alive) return;
      if (T* widget = Find<T>(topLevel)) {
        *alive = false;
        action(widget);
      } else {
        Schedule<T>(alive, action, topLevel);
      }
    });
  }

  std::shared_ptr<bool> m_alive;
};

// Types text into a line edit: key by key where it is ASCII, else committed
// by the input method, as a Japanese user's input method delivers it.
void Type(QLineEdit* edit, const QString& text) {
  bool ascii = true;
  for (QChar c : text) ascii = ascii && c.unicode() < 0x7F;
  if (ascii) {
    QTest::keyClicks(edit, text);
  } else {
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QCoreApplication::sendEvent(edit, &commit);
  }
}

// Chooses path in a file dialog the way a user does: goes to its folder, types
// the file name and presses Return.
void ChooseInFileDialog(QFileDialog* dialog, const QString& path) {
  auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  if (name == nullptr) {
    dialog->reject();
    return;
  }
  const QFileInfo chosen(path);
  dialog->setDirectory(chosen.path());
  name->clear();
  Type(name, chosen.fileName());
  // The completer's list pops up while typing; a user closes it before pressing Return.
  while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  QTest::keyClick(name, Qt::Key_Return);
  if (dialog->isVisible()) {
    qWarning("the file dialog did not take %s", qPrintable(path));
    dialog->reject();
  }
}

// What a message box showed.
struct Shown {
  QString title;
  QString text;
  Qt::TextFormat format = Qt::AutoText;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
  bool modal = false;
  QWidget* parent = nullptr;
  int count = 0;
};

// Records the message boxes that come up, each dismissed with OK.
ModalWatch RecordMessageBox(Shown& shown) {
  return ModalWatch::For<QMessageBox>([&shown](QMessageBox* box) {
    shown.title = box->windowTitle();
    shown.text = box->text();
    shown.format = box->textFormat();
    shown.icon = box->icon();
    shown.buttons = box->standardButtons();
    shown.modal = box->isModal();
    shown.parent = box->parentWidget();
    ++shown.count;
    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
  });
}

// Makes every read of the file layer wait a while, so that a conversion of a
// few megabytes lasts long enough to show its progress window. Reads happen
// on the run's worker thread; the hook is set before the run starts.
class SlowReads final : public vlk::platform::IoFaultHook {
 public:
  explicit SlowReads(std::chrono::milliseconds delay) : m_delay(delay) {
    m_previous = vlk::platform::SetIoFaultHook(this);
  }
  ~SlowReads() override { vlk::platform::SetIoFaultHook(m_previous); }
  SlowReads(const SlowReads&) = delete;
  SlowReads& operator=(const SlowReads&) = delete;
  std::optional<vlk::platform::IoFault> Before(vlk::platform::IoCall call, std::size_t) override {
    if (call == vlk::platform::IoCall::Read) std::this_thread::sleep_for(m_delay);
    return std::nullopt;
  }

 private:
  std::chrono::milliseconds m_delay;
  vlk::platform::IoFaultHook* m_previous = nullptr;
};

// Counts the progress windows that were shown.
class ShowCounter final : public QObject {
 public:
  ShowCounter() { qApp->installEventFilter(this); }
  ~ShowCounter() override { qApp->removeEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && DialogOf<CProgressDlg>(watched) != nullptr) ++count;
    return false;
  }
};

// True when output is a prefix of the CSV the core makes of recording; the
// CSV is compared piece by piece as it is made, never held whole.
bool IsPrefixOfConversion(const std::vector<unsigned char>& recording, const QByteArray& output) {
  class PrefixSink final : public vlk::ByteSink {
   public:
    explicit PrefixSink(const QByteArray& prefix) : m_prefix(prefix) {}
    std::error_code Start() override { return {}; }
    std::error_code Write(const char* data, std::size_t size) override {
      const auto total = static_cast<std::size_t>(m_prefix.size());
      const std::size_t n = std::min(size, total - std::min(m_at, total));
      if (n > 0 && std::memcmp(data, m_prefix.constData() + m_at, n) != 0) m_same = false;
      m_at += size;
      return {};
    }
    std::error_code Finish() override { return {}; }
    bool Matches() const { return m_same && m_at >= static_cast<std::size_t>(m_prefix.size()); }

   private:
    const QByteArray& m_prefix;
    std::size_t m_at = 0;
    bool m_same = true;
  };
  vlk::MemorySource source(recording);
  PrefixSink sink(output);
  vlk::test::RecordingHost host;
  vlk::ConvertRecording(source, sink, {"in", "out"}, host);
  return sink.Matches();
}

QStringList LogLines(QPlainTextEdit* log) { return log->toPlainText().split(u'\n', Qt::SkipEmptyParts); }

// Answers the dialog's two questions whenever one comes up, as a test sets:
// the one before a large CSV (the big recording's: go on, unless told) and
// the one after a cancelled run (keep the partial CSV, unless told). Each
// question answered is kept, in order.
class QuestionAnswers {
 public:
  QuestionAnswers() {
    m_timer.setInterval(10);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Look(); });
    m_timer.start();
  }
  QMessageBox::StandardButton goOn = QMessageBox::Yes;
  QMessageBox::StandardButton removePartial = QMessageBox::No;
  QStringList asked;

 private:
  void Look() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    const QString text = box->text();
    QMessageBox::StandardButton answer = QMessageBox::NoButton;
    if (text.contains(QStringLiteral("変換を続けますか"))) answer = goOn;
    if (text.contains(QStringLiteral("削除しますか"))) answer = removePartial;
    if (answer == QMessageBox::NoButton || box->button(answer) == nullptr) return;
    asked.append(text);
    QTest::mouseClick(box->button(answer), Qt::LeftButton);
  }
  QTimer m_timer;
};

}  // namespace

class ConverterDlgTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir m_dir;
  QString Path(const QString& name) const { return m_dir.filePath(name); }
  // A recording of 4 bins and 1,100,000 sweeps (13 MB): more lines than a spreadsheet keeps.
  std::vector<unsigned char> m_big;
  QString BigPath() const { return Path(QStringLiteral("big.vlk")); }
  std::unique_ptr<QuestionAnswers> m_answers;  // for each test function

  // Writes the worked recording under each of names, folders made as needed.
  void WriteRecordings(std::initializer_list<QString> names) {
    for (const QString& name : names) {
      QVERIFY(QDir().mkpath(QFileInfo(Path(name)).path()));
      WriteFile(Path(name), Recording());
    }
  }

  QLineEdit* Field(CConverterDlg& dlg, int id) { return qobject_cast<QLineEdit*>(dlg.GetDlgItem(id)); }
  QPushButton* Button(CConverterDlg& dlg, int id) { return qobject_cast<QPushButton*>(dlg.GetDlgItem(id)); }
  QPlainTextEdit* Log(CConverterDlg& dlg) { return qobject_cast<QPlainTextEdit*>(dlg.GetDlgItem(IDC_LOG)); }

  // Every control of dlg sits where tmpl puts it, in pixels of the dialog font, and is of its kind.
  void ControlsFollowTemplate(vlk::ui::CDialog& dlg, const vlk::ui::DialogTemplate& tmpl) {
    const QFontMetrics metrics(W(dlg)->font());
    const int letters =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    const int baseX = (letters / 26 + 1) / 2;
    const int baseY = metrics.height();
    auto px = [](int du, int base, int div) { return (du * base + div / 2) / div; };
    QCOMPARE(W(dlg)->size(), QSize(px(tmpl.cx, baseX, 4), px(tmpl.cy, baseY, 8)));
    for (std::size_t i = 0; i < tmpl.controls.size(); ++i) {
      const auto& c = tmpl.controls[i];
      const QString text = QString::fromUtf8(c.text.data(), static_cast<qsizetype>(c.text.size()));
      QWidget* w = dlg.GetControl(i);
      QVERIFY2(w != nullptr, qPrintable(text));
      QCOMPARE(w->geometry(), QRect(px(c.x, baseX, 4), px(c.y, baseY, 8), px(c.cx, baseX, 4), px(c.cy, baseY, 8)));
      if (c.id != IDC_STATIC) QCOMPARE(dlg.GetDlgItem(c.id), w);
      switch (c.kind) {
        case vlk::resources::ControlKind::DefPushButton:
        case vlk::resources::ControlKind::PushButton: {
          auto* button = qobject_cast<QPushButton*>(w);
          QVERIFY(button != nullptr);
          QCOMPARE(button->text(), text);
          QCOMPARE(button->isDefault(), c.kind == vlk::resources::ControlKind::DefPushButton);
          break;
        }
        case vlk::resources::ControlKind::GroupBox:
          QVERIFY(qobject_cast<QGroupBox*>(w) != nullptr);
          QCOMPARE(qobject_cast<QGroupBox*>(w)->title(), text);
          QCOMPARE(w->focusPolicy(), Qt::NoFocus);
          break;
        case vlk::resources::ControlKind::LText:
          QVERIFY(qobject_cast<QLabel*>(w) != nullptr);
          QCOMPARE(qobject_cast<QLabel*>(w)->textFormat(), Qt::PlainText);
          if (!text.isEmpty()) QCOMPARE(qobject_cast<QLabel*>(w)->text(), text);
          QCOMPARE(w->focusPolicy(), Qt::NoFocus);
          // The label's text fits its box.
          QVERIFY(metrics.horizontalAdvance(text) <= w->width());
          break;
        case vlk::resources::ControlKind::EditText:
          if (c.id == IDC_LOG) {
            auto* log = qobject_cast<QPlainTextEdit*>(w);
            QVERIFY(log != nullptr);
            QVERIFY(log->isReadOnly());
            QCOMPARE(log->lineWrapMode(), QPlainTextEdit::NoWrap);
          } else {
            QVERIFY(qobject_cast<QLineEdit*>(w) != nullptr);
            QVERIFY(!qobject_cast<QLineEdit*>(w)->isReadOnly());
          }
          QVERIFY(GetText(w).isEmpty());
          break;
        case vlk::resources::ControlKind::Progress:
          QVERIFY(qobject_cast<QProgressBar*>(w) != nullptr);
          QCOMPARE(w->focusPolicy(), Qt::NoFocus);
          break;
        case vlk::resources::ControlKind::ComboBox: {
          auto* combo = qobject_cast<QComboBox*>(w);
          QVERIFY(combo != nullptr);
          QStringList items;
          for (int k = 0; k < combo->count(); ++k) items << combo->itemText(k);
          QCOMPARE(items.join(u'\n'), text);
          break;
        }
        case vlk::resources::ControlKind::CheckBox:
          QVERIFY(qobject_cast<QCheckBox*>(w) != nullptr);
          QCOMPARE(qobject_cast<QCheckBox*>(w)->text(), text);
          break;
      }
    }
  }

  // Shows the dialog and waits until it is the active window.
  void Open(CConverterDlg& dlg) {
    W(dlg)->show();
    W(dlg)->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(W(dlg)));
  }

  // Shows the dialog with input and output typed into the path fields; the
  // big recording runs without the question before a large CSV (whose own
  // test turns it on again).
  void OpenWithPaths(CConverterDlg& dlg, const QString& input, const QString& output) {
    dlg.m_confirmLargeCsv = false;
    Open(dlg);
    Field(dlg, IDC_INPUT_PATH)->setText(input);
    Field(dlg, IDC_OUTPUT_PATH)->setText(output);
  }

  // Presses Browse for the input and chooses path in the Open dialog.
  void BrowseInput(CConverterDlg& dlg, const QString& path) {
    const auto watch = ModalWatch::For<QFileDialog>([path](QFileDialog* d) { ChooseInFileDialog(d, path); });
    QTest::mouseClick(Button(dlg, IDC_BROWSE_INPUT), Qt::LeftButton);
  }

 private slots:
  void initTestCase() {
    QVERIFY(m_dir.isValid());
    vlk::gen::GeneratorOptions options;
    options.bins = 4;
    options.sweeps = 1100000;
    m_big = vlk::gen::GenerateRecording(options);
    WriteFile(BigPath(), QByteArray(reinterpret_cast<const char*>(m_big.data()), static_cast<qsizetype>(m_big.size())));
  }
  void init() { m_answers = std::make_unique<QuestionAnswers>(); }
  void cleanup() { m_answers.reset(); }

  // The start-up routine runs the dialog modally and reports false once it closes, so the program ends.
  void applicationRunsTheDialogAndEnds() {
    vlk::ui::CConverterApp app;
    vlk::ui::CWnd* mainWindow = nullptr;
    bool startedOnExit = false;
    const auto watch = ModalWatch::For<QDialog>([&](QDialog* modal) {
      auto* dlg = DialogOf<CConverterDlg>(modal);
      if (dlg == nullptr) {
        modal->reject();
        return;
      }
      mainWindow = app.m_pMainWnd;
      startedOnExit = W(*dlg)->focusWidget() == dlg->GetDlgItem(IDOK);
      QTest::mouseClick(qobject_cast<QPushButton*>(dlg->GetDlgItem(IDOK)), Qt::LeftButton);
    });
    QVERIFY(!app.InitInstance());
    QVERIFY(mainWindow != nullptr);
    QVERIFY(startedOnExit);
    QCOMPARE(app.m_pMainWnd, nullptr);
    QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("1.0.0.1"));
  }

  // Every control sits where the template puts it, in pixels of the dialog font.
  void layoutFollowsTemplate() {
    CConverterDlg dlg;
    Open(dlg);
    const QFont font = W(dlg)->font();
    const QString family = QFontInfo(font).family();
    QVERIFY2(family == QStringLiteral("IPAPGothic") || family.contains(QStringLiteral("ゴシック")) ||
                 family.contains(QStringLiteral("PGothic")),
             qPrintable(family));
    QCOMPARE(QFontInfo(font).pointSize(), 9);
    QCOMPARE(W(dlg)->minimumSize(), W(dlg)->maximumSize());
    QCOMPARE(W(dlg)->windowTitle(), QStringLiteral("vlkconv"));
    const Qt::WindowFlags flags = W(dlg)->windowFlags();
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Window);  // a main window: shown in the task bar
    const QIcon icon = W(dlg)->windowIcon();
    QVERIFY(icon.availableSizes().contains(QSize(32, 32)));
    QVERIFY(icon.availableSizes().contains(QSize(16, 16)));
    const QRect work = W(dlg)->screen()->availableGeometry();
    QVERIFY(qAbs(W(dlg)->frameGeometry().center().x() - work.center().x()) <= 1);
    QVERIFY(qAbs(W(dlg)->frameGeometry().center().y() - work.center().y()) <= 1);

    ControlsFollowTemplate(dlg, vlk::resources::kConverterDialog);
  }

  // Focus starts on the exit button and Tab goes 1, 1000 .. 1005, 1.
  void tabOrderAndInitialFocus() {
    CConverterDlg dlg;
    Open(dlg);
    QCOMPARE(W(dlg)->focusWidget(), dlg.GetDlgItem(IDOK));
    QList<int> visited;
    for (int i = 0; i < 7; ++i) {
      QTest::keyClick(W(dlg)->focusWidget(), Qt::Key_Tab);
      int id = 0;
      for (int candidate : {IDOK, IDC_INPUT_PATH, IDC_BROWSE_INPUT, IDC_OUTPUT_PATH, IDC_BROWSE_OUTPUT,
                            IDC_CONVERT, IDC_LOG}) {
        if (dlg.GetDlgItem(candidate) == W(dlg)->focusWidget()) id = candidate;
      }
      visited << id;
    }
    QCOMPARE(visited, (QList<int>{1000, 1001, 1002, 1003, 1004, 1005, 1}));
  }

  // The whole job: Browse for the recording, take the proposed output, convert.
  void wholeConversionThroughDialog() {
    const QString input = Path(QStringLiteral("run1.vlk"));
    const QString output = Path(QStringLiteral("run1.csv"));
    WriteFile(input, Recording());
    CConverterDlg dlg;
    Open(dlg);

    BrowseInput(dlg, input);
    QCOMPARE(Field(dlg, IDC_INPUT_PATH)->text(), input);
    QCOMPARE(Field(dlg, IDC_OUTPUT_PATH)->text(), output);
    QCOMPARE(Field(dlg, IDC_INPUT_PATH)->cursorPosition(), input.size());
    QCOMPARE(Field(dlg, IDC_OUTPUT_PATH)->cursorPosition(), output.size());
    QCOMPARE(Q(dlg.m_inputPath), input);
    QCOMPARE(Q(dlg.m_outputPath), output);

    Shown shown;
    ShowCounter progressWindows;
    {
      const auto watch = RecordMessageBox(shown);  // none should come
      QTest::mouseClick(Button(dlg, IDC_CONVERT), Qt::LeftButton);
    }
    QCOMPARE(shown.count, 0);
    QCOMPARE(progressWindows.count, 0);  // a short run looks as it always did
    QCOMPARE(ReadFile(output), QByteArray(kWorkedCsv));
    const QString log = QStringLiteral(
                            "Fileバージョン：3\nDeviceバージョン：1\nFrequance Offset(KHz):2400000\n"
                            "Frequance Res(Hz): 500000\namp Offset: -110000\namp Res: 100\n"
                            "変換ファイル: %1\n変換を始まります。\n"
                            "出力ファイル: %2\n変換成功しました。\n")
                            .arg(input, output);
    QCOMPARE(Log(dlg)->toPlainText(), log);

    // A second run adds its eight texts after the first ones.
    QTest::mouseClick(Button(dlg, IDC_CONVERT), Qt::LeftButton);
    QCOMPARE(Log(dlg)->toPlainText(), log + log);
  }

  // The progress window is built from its template, with the texts of the string table.
  void progressWindowFollowsTemplate() {
    vlk::test::RecordingHost host;
    CProgressDlg progress([](vlk::ConversionHost&) { return vlk::ConversionResult{}; }, host, nullptr);
    ControlsFollowTemplate(progress, vlk::resources::kProgressDialog);
    QCOMPARE(W(progress)->windowTitle(), QStringLiteral("vlkconv"));
    QCOMPARE(GetText(progress.GetControl(0)), QStringLiteral("変換中…"));
    QCOMPARE(GetText(progress.GetDlgItem(IDCANCEL)), QStringLiteral("キャンセル"));
    const Qt::WindowFlags flags = W(progress)->windowFlags();
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(!W(progress)->isVisible());
  }

  // Choosing an input proposes the output beside it.
  void proposalRule_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("proposed");
    QTest::newRow("vlk") << "p1/run1.vlk" << "p1/run1.csv";
    QTest::newRow("upper case") << "p2/RUN1.VLK" << "p2/RUN1.csv";
    QTest::newRow("last extension only") << "p3/a.b.vlk" << "p3/a.b.csv";
    QTest::newRow("name ends in a dot") << "p4/run1." << "p4/run1.csv";
    QTest::newRow("no extension gets .csv") << "p5/run1" << "p5/run1.csv";
    QTest::newRow("dot in the folder only") << "p6/data.old/run1" << "p6/data.old/run1.csv";
    QTest::newRow("non-ASCII name") << "p7/測定 1.vlk" << "p7/測定 1.csv";
  }
  void proposalRule() {
    QFETCH(QString, chosen);
    QFETCH(QString, proposed);
    const QString input = Path(chosen);
    QVERIFY(QDir().mkpath(QFileInfo(input).path()));
    WriteFile(input, Recording());
    CConverterDlg dlg;
    Open(dlg);
    Field(dlg, IDC_OUTPUT_PATH)->setText(Path(QStringLiteral("chosen-before.csv")));  // replaced by the proposal
    BrowseInput(dlg, input);
    QCOMPARE(Q(dlg.m_inputPath), input);
    QCOMPARE(Q(dlg.m_outputPath), Path(proposed));
    QCOMPARE(Field(dlg, IDC_OUTPUT_PATH)->text(), Path(proposed));
  }

  // A name typed without extension in the Open dialog finds the recording with the default extension.
  void openAddsDefaultExtension() {
    QVERIFY(QDir().mkpath(Path(QStringLiteral("dflt"))));
    WriteFile(Path(QStringLiteral("dflt/run2.vlk")), Recording());
    CConverterDlg dlg;
    Open(dlg);
    BrowseInput(dlg, Path(QStringLiteral("dflt/run2")));
    QCOMPARE(Q(dlg.m_inputPath), Path(QStringLiteral("dflt/run2.vlk")));
    QCOMPARE(Q(dlg.m_outputPath), Path(QStringLiteral("dflt/run2.csv")));
  }

  // The file dialogs start at the paths the fields show, typed ones too; cancel keeps them.
  void browseStartsAtTheFieldsPathsAndCancelKeepsThem() {
    const QString input = Path(QStringLiteral("start.vlk"));
    WriteFile(input, Recording());
    CConverterDlg dlg;
    Open(dlg);
    BrowseInput(dlg, input);
    QCOMPARE(Q(dlg.m_outputPath), Path(QStringLiteral("start.csv")));

    QVERIFY(QDir().mkpath(Path(QStringLiteral("elsewhere"))));
    const QString typedOutput = Path(QStringLiteral("elsewhere/typed.csv"));
    Field(dlg, IDC_OUTPUT_PATH)->clear();
    Type(Field(dlg, IDC_OUTPUT_PATH), typedOutput);
    QString startName, startFolder, filters;
    const auto watch = ModalWatch::For<QFileDialog>([&](QFileDialog* d) {
      startFolder = d->directory().absolutePath();
      startName = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
      filters = d->nameFilters().join(u'|');
      d->reject();
    });
    QTest::mouseClick(Button(dlg, IDC_BROWSE_OUTPUT), Qt::LeftButton);
    QCOMPARE(startFolder, QFileInfo(typedOutput).absolutePath());
    QCOMPARE(startName, QStringLiteral("typed.csv"));
    QCOMPARE(filters, QStringLiteral("csvファイル(*.csv)(*.csv)|xlsxファイル(*.xlsx)(*.xlsx)|すべてのファイル(*.*)(*)"));
    QCOMPARE(Q(dlg.m_inputPath), input);
    QCOMPARE(Q(dlg.m_outputPath), typedOutput);
    QCOMPARE(Field(dlg, IDC_OUTPUT_PATH)->text(), typedOutput);

    const auto cancel = ModalWatch::For<QFileDialog>([](QFileDialog* d) { d->reject(); });
    QTest::mouseClick(Button(dlg, IDC_BROWSE_INPUT), Qt::LeftButton);
    QCOMPARE(Q(dlg.m_inputPath), input);
    QCOMPARE(Q(dlg.m_outputPath), typedOutput);
  }

  // The Save dialog names a new file (default extension added); it asks before
  // replacing an existing one, and refuses a recording whatever its name.
  void browseOutput_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QByteArray>("content");  // of the file before; empty: no such file
    QTest::addColumn<QString>("answer");      // to the message box that comes up; empty: none comes
    QTest::newRow("new file") << "new-out.csv" << "new-out.csv" << QByteArray() << "";
    QTest::newRow("default extension") << "plain" << "plain.csv" << QByteArray() << "";
    QTest::newRow("existing file, replaced") << "old-out.csv" << "old-out.csv" << QByteArray("old") << "Yes";
    QTest::newRow("existing file, kept") << "kept.csv" << "" << QByteArray("old") << "No";
    QTest::newRow("a recording") << "rec.vlk" << "" << Recording() << "Ok";
    QTest::newRow("a recording named .csv") << "rec.csv" << "" << Recording() << "Ok";
    QTest::newRow("a version 2 recording is no recording") << "v2.csv" << "v2.csv" << Recording(2) << "Yes";
  }
  void browseOutput() {
    QFETCH(QString, typed);
    QFETCH(QString, chosen);
    QFETCH(QByteArray, content);
    QFETCH(QString, answer);
    const QString path = Path(QStringLiteral("save/") + typed);
    QVERIFY(QDir().mkpath(Path(QStringLiteral("save"))));
    QFile::remove(path);
    if (!content.isEmpty()) WriteFile(path, content);
    CConverterDlg dlg;
    Open(dlg);
    Shown shown;
    bool overSaveDialog = false;
    const auto question = ModalWatch::For<QMessageBox>([&](QMessageBox* box) {
      shown.text = box->text();
      shown.buttons = box->standardButtons();
      overSaveDialog = qobject_cast<QFileDialog*>(box->parentWidget()) != nullptr;
      shown.format = box->textFormat();
      ++shown.count;
      const QMessageBox::StandardButton button = answer == QStringLiteral("Yes") ? QMessageBox::Yes
                                                 : answer == QStringLiteral("No") ? QMessageBox::No
                                                                                  : QMessageBox::Ok;
      QTest::mouseClick(box->button(button), Qt::LeftButton);
    });
    bool stayedOpen = false;
    const auto watch = ModalWatch::For<QFileDialog>([&](QFileDialog* d) {
      auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      d->setDirectory(QFileInfo(path).path());
      name->clear();
      Type(name, typed);
      while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
      QTest::keyClick(name, Qt::Key_Return);
      stayedOpen = d->isVisible();
      if (stayedOpen) d->reject();
    });
    QTest::mouseClick(Button(dlg, IDC_BROWSE_OUTPUT), Qt::LeftButton);
    QCOMPARE(shown.count, answer.isEmpty() ? 0 : 1);
    QCOMPARE(stayedOpen, chosen.isEmpty());
    const QString expected = chosen.isEmpty() ? QString() : Path(QStringLiteral("save/") + chosen);
    QCOMPARE(Q(dlg.m_outputPath), expected);
    QCOMPARE(Field(dlg, IDC_OUTPUT_PATH)->text(), expected);
    QCOMPARE(Field(dlg, IDC_OUTPUT_PATH)->cursorPosition(), expected.size());
    QVERIFY(dlg.m_inputPath.empty());
    if (answer == QStringLiteral("Ok")) {
      QCOMPARE(shown.text, QString::fromStdString(vlk::RecordingOutputAlertText(path.toStdString())));
    } else if (!answer.isEmpty()) {
      QVERIFY2(shown.text.contains(QFileInfo(path).fileName()), qPrintable(shown.text));
      QCOMPARE(shown.buttons, QMessageBox::StandardButtons(QMessageBox::Yes | QMessageBox::No));
    }
    if (!answer.isEmpty()) {
      QCOMPARE(shown.format, Qt::PlainText);
      QVERIFY(overSaveDialog);
    }
    QCOMPARE(ReadFile(path), content);  // choosing writes nothing
  }

  // The Save dialog's filter xlsxファイル(*.xlsx) gives a typed name its extension, and
  // an output ending in .xlsx is converted into an Excel workbook.
  void workbookThroughTheXlsxFilter() {
    WriteRecordings({QStringLiteral("book/in.vlk")});
    QFile::remove(Path(QStringLiteral("book/out.xlsx")));
    CConverterDlg dlg;
    Open(dlg);
    BrowseInput(dlg, Path(QStringLiteral("book/in.vlk")));
    const auto watch = ModalWatch::For<QFileDialog>([&](QFileDialog* d) {
      d->setDirectory(Path(QStringLiteral("book")));
      d->selectNameFilter(d->nameFilters().at(1));
      d->selectFile(QStringLiteral("out"));
      QMetaObject::invokeMethod(d, "accept");  // the Save button
    });
    QTest::mouseClick(Button(dlg, IDC_BROWSE_OUTPUT), Qt::LeftButton);
    QCOMPARE(Q(dlg.m_outputPath), Path(QStringLiteral("book/out.xlsx")));
    Shown shown;
    {
      const auto alert = RecordMessageBox(shown);
      QTest::mouseClick(Button(dlg, IDC_CONVERT), Qt::LeftButton);
    }
    QCOMPARE(shown.count, 0);
    QVERIFY(ReadFile(Path(QStringLiteral("book/out.xlsx"))).startsWith(QByteArray("PK\x03\x04", 4)));
    QVERIFY(Log(dlg)->toPlainText().contains(QStringLiteral("出力ファイル: ") + Path(QStringLiteral("book/out.xlsx"))));
  }

  // Each failure is one modal warning, titled with the application name; nothing is logged.
  void alerts_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::addColumn<int>("message");
    QTest::addColumn<QString>("named");
    QTest::newRow("input missing") << "missing.vlk" << "missing.csv" << IDS_OPEN_FAILED << "missing.vlk";
    // A missing folder is named, not the file that would go into it.
    QTest::newRow("output not creatable") << "ok.vlk" << "no/such/folder/ok.csv" << IDS_CREATE_FAILED
                                          << "no/such/folder";
    QTest::newRow("wrong version") << "v2.vlk" << "v2.csv" << IDS_BAD_VERSION << "v2.vlk";
    // The output alert comes before the version is read: a recording is never replaced.
    QTest::newRow("output is a recording") << "v2.vlk" << "ok.vlk" << IDS_CREATE_FAILED << "ok.vlk";
    QTest::newRow("output is a recording named .csv") << "ok.vlk" << "v3.csv" << IDS_CREATE_FAILED << "v3.csv";
  }
  void alerts() {
    QFETCH(QString, input);
    QFETCH(QString, output);
    QFETCH(int, message);
    QFETCH(QString, named);
    WriteFile(Path(QStringLiteral("ok.vlk")), Recording());
    WriteFile(Path(QStringLiteral("v2.vlk")), Recording(2));
    WriteFile(Path(QStringLiteral("v3.csv")), Recording());
    CConverterDlg dlg;
    OpenWithPaths(dlg, Path(input), Path(output));
    Shown shown;
    const auto watch = RecordMessageBox(shown);
    QTest::mouseClick(Button(dlg, IDC_CONVERT), Qt::LeftButton);
    QCOMPARE(shown.count, 1);
    QCOMPARE(shown.title, QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
    QCOMPARE(shown.icon, QMessageBox::Warning);
    QCOMPARE(shown.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(shown.format, Qt::PlainText);
    QVERIFY(shown.modal);
    QCOMPARE(shown.parent, W(dlg));
    const QString opening = QString::fromUtf8(vlk::resources::LoadString(message).data()) + u' ' + Path(named) + u':';
    QVERIFY2(shown.text.startsWith(opening), qPrintable(shown.text));
    QVERIFY2(shown.text.size() > opening.size() + 1, qPrintable(shown.text));  // and a reason
    if (message == IDS_BAD_VERSION) {
      QCOMPARE(shown.text, QString::fromStdString(vlk::AlertText(IDS_BAD_VERSION, Path(input).toStdString(),
                                                                 "The file version is 2, not 3")));
    }
    QVERIFY(Log(dlg)->toPlainText().isEmpty());
    QVERIFY(W(dlg)->isVisible());
    QCOMPARE(ReadFile(Path(QStringLiteral("v3.csv"))), Recording());  // a recording is never replaced
  }

  // What the fields show is what is converted: a typed input, a typed output
  // in place of the proposed one, and an alert saying so when a field is empty.
  void typedPathsAreUsed_data() {
    QTest::addColumn<QString>("input");   // typed; empty: left empty
    QTest::addColumn<QString>("output");  // typed over the proposal; empty: cleared
    QTest::addColumn<QString>("alert");   // empty: converted
    QTest::newRow("typed input and output") << "typed/in.vlk" << "typed/other.csv" << "";
    QTest::newRow("non-ASCII typed output") << "typed/in.vlk" << "typed/出力 1.csv" << "";
    QTest::newRow("empty input") << "" << "typed/other.csv"
                                 << QString::fromStdString(vlk::MissingPathAlertText(vlk::ConversionFile::Input));
    QTest::newRow("empty output") << "typed/in.vlk" << ""
                                  << QString::fromStdString(vlk::MissingPathAlertText(vlk::ConversionFile::Output));
  }
  void typedPathsAreUsed() {
    QFETCH(QString, input);
    QFETCH(QString, output);
    QFETCH(QString, alert);
    WriteRecordings({QStringLiteral("typed/in.vlk"), QStringLiteral("typed/chosen.vlk")});
    const QString chosen = Path(QStringLiteral("typed/chosen.vlk"));
    QFile::remove(Path(QStringLiteral("typed/chosen.csv")));
    QFile::remove(Path(output));
    CConverterDlg dlg;
    Open(dlg);
    BrowseInput(dlg, chosen);  // stores chosen.vlk and proposes chosen.csv
    for (auto [id, text] : {std::pair{IDC_INPUT_PATH, input}, std::pair{IDC_OUTPUT_PATH, output}}) {
      Field(dlg, id)->clear();
      if (!text.isEmpty()) Type(Field(dlg, id), Path(text));
    }
    Shown shown;
    {
      const auto watch = RecordMessageBox(shown);
      QTest::mouseClick(Button(dlg, IDC_CONVERT), Qt::LeftButton);
    }
    const QString shownInput = input.isEmpty() ? QString() : Path(input);
    const QString shownOutput = output.isEmpty() ? QString() : Path(output);
    QCOMPARE(Q(dlg.m_inputPath), shownInput);
    QCOMPARE(Q(dlg.m_outputPath), shownOutput);
    QCOMPARE(Field(dlg, IDC_INPUT_PATH)->text(), shownInput);
    QCOMPARE(Field(dlg, IDC_OUTPUT_PATH)->text(), shownOutput);
    QVERIFY(!QFileInfo::exists(Path(QStringLiteral("typed/chosen.csv"))));  // the earlier proposal is untouched
    if (alert.isEmpty()) {
      QCOMPARE(shown.count, 0);
      QCOMPARE(ReadFile(Path(output)), QByteArray(kWorkedCsv));
      QVERIFY(Log(dlg)->toPlainText().contains(QStringLiteral("変換ファイル: ") + Path(input)));
      QVERIFY(Log(dlg)->toPlainText().contains(QStringLiteral("出力ファイル: ") + Path(output)));
    } else {
      QCOMPARE(shown.count, 1);
      QCOMPARE(shown.text, alert);
      QVERIFY(Log(dlg)->toPlainText().isEmpty());
    }
  }

  // Return and Esc: what each key does where the focus is.
  void keys_data() {
    QTest::addColumn<int>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("Return in the input field") << IDC_INPUT_PATH << int(Qt::Key_Return) << "accepted, pulled";
    QTest::newRow("Enter in the output field") << IDC_OUTPUT_PATH << int(Qt::Key_Enter) << "accepted, pulled";
    QTest::newRow("Return on the exit button") << IDOK << int(Qt::Key_Return) << "accepted, pulled";
    QTest::newRow("Esc in the input field") << IDC_INPUT_PATH << int(Qt::Key_Escape) << "rejected";
    QTest::newRow("Return in the log") << IDC_LOG << int(Qt::Key_Return) << "open";
    QTest::newRow("Return on input Browse") << IDC_BROWSE_INPUT << int(Qt::Key_Return) << "open, QFileDialog";
    QTest::newRow("Return on output Browse") << IDC_BROWSE_OUTPUT << int(Qt::Key_Return) << "open, QFileDialog";
    QTest::newRow("Return on convert") << IDC_CONVERT << int(Qt::Key_Return) << "open, QMessageBox";
  }
  void keys() {
    QFETCH(int, focus);
    QFETCH(int, key);
    QFETCH(QString, outcome);
    CConverterDlg dlg;
    Open(dlg);
    const QString typed = QStringLiteral("typed by hand");
    QTest::keyClicks(Field(dlg, IDC_INPUT_PATH), typed);
    QWidget* target = dlg.GetDlgItem(focus);
    target->setFocus(Qt::TabFocusReason);
    QCOMPARE(W(dlg)->focusWidget(), target);
    QString modal;
    {
      const auto watch = ModalWatch::For<QDialog>([&modal](QDialog* d) {
        modal = QString::fromLatin1(d->metaObject()->className());
        d->reject();
      });
      QTest::keyClick(target, static_cast<Qt::Key>(key));
    }

    if (outcome == QStringLiteral("accepted, pulled")) {
      QVERIFY(!W(dlg)->isVisible());
      QCOMPARE(W(dlg)->result(), int(QDialog::Accepted));
      QCOMPARE(Q(dlg.m_inputPath), typed);
    } else if (outcome == QStringLiteral("rejected")) {
      QVERIFY(!W(dlg)->isVisible());
      QCOMPARE(W(dlg)->result(), int(QDialog::Rejected));
      QCOMPARE(Q(dlg.m_inputPath), QString());
    } else {
      QVERIFY(W(dlg)->isVisible());
      QVERIFY(Log(dlg)->toPlainText().isEmpty());
      QCOMPARE(Field(dlg, IDC_INPUT_PATH)->text(), typed);
      if (outcome.contains(u',')) {
        QCOMPARE(modal, outcome.section(QStringLiteral(", "), 1));
        QCOMPARE(Q(dlg.m_inputPath), typed);  // the command took the field's text
      } else {
        QCOMPARE(modal, QString());
        QCOMPARE(Q(dlg.m_inputPath), QString());
      }
    }
  }

  // A long run shows the progress window over the dialog, which takes no input
  // meanwhile. キャンセル, Esc, closing the window or closing the dialog stop
  // it: the CSV is a prefix of the whole, both files are free again, and the
  // log says the run was cancelled instead of the success.
  void longRunShowsProgressAndStops_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("キャンセル") << "button";
    QTest::newRow("Esc") << "Esc";
    QTest::newRow("closing the progress window") << "close";
    QTest::newRow("closing the dialog") << "dialog";
  }
  void longRunShowsProgressAndStops() {
    QFETCH(QString, how);
    const QString output = Path(QStringLiteral("stopped.csv"));
    CConverterDlg dlg;
    OpenWithPaths(dlg, BigPath(), output);
    bool shown = false, ownerTookInput = true;
    QString figures;
    QWidget* owner = nullptr;
    int bar = -1;
    const auto watch = ModalWatch::ForWindow<CProgressDlg>([&](CProgressDlg* progress) {
      shown = true;
      ownerTookInput = dlg.IsWindowEnabled();
      owner = W(*progress)->parentWidget();
      figures = GetText(progress->GetDlgItem(IDC_PROGRESS_TEXT));
      bar = qobject_cast<QProgressBar*>(progress->GetDlgItem(IDC_PROGRESS_BAR))->value();
      if (how == QStringLiteral("button")) {
        QTest::mouseClick(qobject_cast<QPushButton*>(progress->GetDlgItem(IDCANCEL)), Qt::LeftButton);
      } else if (how == QStringLiteral("Esc")) {
        QTest::keyClick(progress->GetDlgItem(IDCANCEL), Qt::Key_Escape);
      } else if (how == QStringLiteral("close")) {
        W(*progress)->close();
      } else {
        W(dlg)->close();
      }
    });
    {
      const SlowReads slow(std::chrono::milliseconds(30));
      QTest::mouseClick(Button(dlg, IDC_CONVERT), Qt::LeftButton);
    }
    QVERIFY(shown);
    QVERIFY(!ownerTookInput);
    QCOMPARE(owner, W(dlg));
    QVERIFY2(figures.contains(QStringLiteral(" / 12.6 MiB")), qPrintable(figures));
    QVERIFY(bar >= 0 && bar < 1000);

    const QByteArray csv = ReadFile(output);
    QVERIFY(!csv.isEmpty());
    QVERIFY(IsPrefixOfConversion(m_big, csv));
    QVERIFY(csv.count('\n') < 1100001);
    const QString log = Log(dlg)->toPlainText();
    QVERIFY(!log.contains(QStringLiteral("変換成功しました")));
    QVERIFY2(log.endsWith(QString::fromStdString(vlk::CancelledLogText(output.toStdString())).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))),
             qPrintable(log));
    QCOMPARE(LogLines(Log(dlg)).size(), 6 + 2 + 1);  // the header, the start, the cancellation
    for (const QString& file : {BigPath(), output}) {
      std::error_code ec;
      vlk::platform::FileReader reader = vlk::platform::FileReader::Open(file.toStdString(), ec);
      QVERIFY2(!ec, qPrintable(file + QStringLiteral(" is still held")));
    }
    // The partial CSV's size is said and its removal offered (kept here); not when the dialog closes.
    if (how == QStringLiteral("dialog")) {
      QVERIFY(m_answers->asked.isEmpty());
    } else {
      QCOMPARE(m_answers->asked.size(), 1);
      QCOMPARE(m_answers->asked.front(),
               Q(vlk::ui::AfxFormatString(vlk::resources::LoadString(IDS_CANCELLED_PARTIAL),
                                          {vlk::DisplayPath(output.toStdString()),
                                           vlk::ByteCount(static_cast<double>(csv.size()))})));
    }
    if (how == QStringLiteral("dialog")) {
      QVERIFY(!W(dlg)->isVisible());
      QCOMPARE(W(dlg)->result(), int(QDialog::Rejected));
    } else {
      QVERIFY(W(dlg)->isVisible());
      QVERIFY(dlg.IsWindowEnabled());
    }
  }

  // A run that waits in the file layer ends at キャンセル as any run does: the
  // output a FIFO nobody reads (the run waits in its open), or one whose
  // reader stopped reading (in a write). A wait that is not ended hangs the
  // test (its time limit). The window then says the run was cancelled.
  void cancelEndsARunWaitingInTheFileLayer_data() {
    QTest::addColumn<bool>("reader");
    QTest::newRow("a FIFO nobody reads") << false;
    QTest::newRow("a reader that stopped reading") << true;
  }
  void cancelEndsARunWaitingInTheFileLayer() {
    QFETCH(bool, reader);
    const QString fifo = Path(reader ? QStringLiteral("stalled.csv") : QStringLiteral("unread.csv"));
    QFile::remove(fifo);
    QVERIFY(::mkfifo(fifo.toLocal8Bit().constData(), 0600) == 0);
    const int held = reader ? ::open(fifo.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    QVERIFY(!reader || held >= 0);
    CConverterDlg dlg;
    OpenWithPaths(dlg, BigPath(), fifo);
    bool shown = false;
    const auto watch = ModalWatch::ForWindow<CProgressDlg>([&](CProgressDlg* progress) {
      shown = true;
      QTest::mouseClick(qobject_cast<QPushButton*>(progress->GetDlgItem(IDCANCEL)), Qt::LeftButton);
    });
    QTest::mouseClick(Button(dlg, IDC_CONVERT), Qt::LeftButton);
    if (held >= 0) ::close(held);
    QVERIFY(shown);
    const QString log = Log(dlg)->toPlainText();
    QVERIFY(!log.contains(QStringLiteral("変換成功しました")));
    QVERIFY2(log.endsWith(Q(vlk::CancelledLogText(fifo.toStdString())).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))),
             qPrintable(log));
    QVERIFY(dlg.IsWindowEnabled());
  }

  // Answered Yes, the question after a cancelled run removes the partial CSV
  // and the log says so after the cancellation.
  void aCancelledRunsPartialCsvCanBeRemoved() {
    const QString output = Path(QStringLiteral("removed.csv"));
    m_answers->removePartial = QMessageBox::Yes;
    CConverterDlg dlg;
    OpenWithPaths(dlg, BigPath(), output);
    const auto watch = ModalWatch::ForWindow<CProgressDlg>([&](CProgressDlg* progress) {
      QTest::mouseClick(qobject_cast<QPushButton*>(progress->GetDlgItem(IDCANCEL)), Qt::LeftButton);
    });
    {
      const SlowReads slow(std::chrono::milliseconds(30));
      QTest::mouseClick(Button(dlg, IDC_CONVERT), Qt::LeftButton);
    }
    QCOMPARE(m_answers->asked.size(), 1);
    QVERIFY(!QFileInfo::exists(output));
    const QString removed =
        Q(vlk::ui::AfxFormatString(vlk::resources::LoadString(IDS_PARTIAL_REMOVED), {vlk::DisplayPath(output.toStdString())}));
    QVERIFY2(Log(dlg)->toPlainText().endsWith(QString(removed).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))),
             qPrintable(Log(dlg)->toPlainText()));
  }

  // A workbook is no CSV: the dialog asks nothing of its size before (its sheets fit
  // a spreadsheet), and a cancelled one, which took no file's place, offers nothing to
  // remove: the file of its name is the old workbook, kept as it was.
  void aWorkbookIsAskedNothingAndItsCancelRemovesNothing() {
    const QString output = Path(QStringLiteral("old.xlsx"));
    WriteFile(output, QByteArray("the old workbook"));
    m_answers->goOn = QMessageBox::No;
    m_answers->removePartial = QMessageBox::Yes;
    CConverterDlg dlg;
    OpenWithPaths(dlg, BigPath(), output);
    dlg.m_confirmLargeCsv = true;
    const auto watch = ModalWatch::ForWindow<CProgressDlg>([&](CProgressDlg* progress) {
      QTest::mouseClick(qobject_cast<QPushButton*>(progress->GetDlgItem(IDCANCEL)), Qt::LeftButton);
    });
    {
      const SlowReads slow(std::chrono::milliseconds(30));
      QTest::mouseClick(Button(dlg, IDC_CONVERT), Qt::LeftButton);
    }
    QVERIFY2(m_answers->asked.isEmpty(), qPrintable(m_answers->asked.join(QStringLiteral(" | "))));
    QFile kept(output);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("the old workbook"));
  }

  // Before a CSV beyond a spreadsheet's sheet (lines or columns) or over
  // 1 GiB, the dialog says its size and asks; No converts nothing, Yes
  // converts. A recording whose CSV fits is converted without a word.
  void aLargeCsvIsAskedForFirst_data() {
    QTest::addColumn<QString>("recording");
    QTest::addColumn<bool>("goOn");
    QTest::addColumn<QString>("said");  // what the question says of the CSV; empty: no question
    QTest::newRow("more lines than a sheet, stop") << "big" << false << "1100001 行 × 6 列";
    QTest::newRow("more lines than a sheet, go on") << "big" << true << "1100001 行 × 6 列";
    QTest::newRow("more columns than a sheet, stop") << "wide" << false << "2 行 × 16385 列";
    QTest::newRow("over 1 GiB, stop") << "huge" << false << "100001 行 × 16002 列";
    QTest::newRow("fits a sheet") << "small" << true << "";
  }
  void aLargeCsvIsAskedForFirst() {
    QFETCH(QString, recording);
    QFETCH(bool, goOn);
    QFETCH(QString, said);
    QString input = BigPath();
    if (recording == QStringLiteral("wide")) {
      vlk::gen::GeneratorOptions options;
      options.bins = 16383;
      options.sweeps = 1;
      const auto bytes = vlk::gen::GenerateRecording(options);
      input = Path(QStringLiteral("wide.vlk"));
      WriteFile(input, QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    } else if (recording == QStringLiteral("huge")) {
      // 1.6 GB of sweeps, all but the first a hole in the file: 16,000 bins × 100,000 sweeps.
      vlk::gen::GeneratorOptions options;
      options.bins = 16000;
      options.sweeps = 1;
      const auto bytes = vlk::gen::GenerateRecording(options);
      input = Path(QStringLiteral("huge.vlk"));
      WriteFile(input, QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
      QFile file(input);
      QVERIFY(file.open(QIODevice::ReadWrite));
      QVERIFY(file.resize(static_cast<qint64>(bytes.size()) + 99999LL * (16000 + 8)));
    } else if (recording == QStringLiteral("small")) {
      input = Path(QStringLiteral("small.vlk"));
      WriteFile(input, Recording());
    }
    const QString output = Path(recording + QStringLiteral("-asked.csv"));
    QFile::remove(output);
    m_answers->goOn = goOn ? QMessageBox::Yes : QMessageBox::No;
    CConverterDlg dlg;
    OpenWithPaths(dlg, input, output);
    dlg.m_confirmLargeCsv = true;
    QTest::mouseClick(Button(dlg, IDC_CONVERT), Qt::LeftButton);
    if (said.isEmpty()) {
      QVERIFY(m_answers->asked.isEmpty());
    } else {
      QCOMPARE(m_answers->asked.size(), 1);
      const QString question = m_answers->asked.front();
      QVERIFY2(question.contains(said) && question.contains(QStringLiteral("およそ")), qPrintable(question));
      QCOMPARE(question.contains(QStringLiteral("丸ごと開ける表計算ソフトはありません")), recording != QStringLiteral("huge"));
    }
    QCOMPARE(QFileInfo::exists(output), goOn);
    QCOMPARE(Log(dlg)->toPlainText().contains(QStringLiteral("変換成功しました")), goOn);
    if (goOn && recording == QStringLiteral("big")) {
      // The size the question said is the CSV's, give or take a few per cent.
      const auto forecast = vlk::ForecastPlainCsv(input.toStdString());
      QVERIFY(forecast.has_value());
      const QString question = m_answers->asked.front();
      QVERIFY2(question.contains(Q(vlk::ByteCount(static_cast<double>(forecast->bytes)))), qPrintable(question));
      const double written = static_cast<double>(QFileInfo(output).size());
      QVERIFY2(std::abs(static_cast<double>(forecast->bytes) - written) < 0.05 * written, qPrintable(question));
    }
  }

  // A FIFO or device typed as the input is refused before any run, as a
  // dropped one is; the output is not touched.
  void aTypedInputThatIsNoRegularFileIsRefused() {
    const QString fifo = Path(QStringLiteral("typed.vlk"));
    QFile::remove(fifo);
    QVERIFY(::mkfifo(fifo.toLocal8Bit().constData(), 0600) == 0);
    const QString output = Path(QStringLiteral("typed.csv"));
    CConverterDlg dlg;
    OpenWithPaths(dlg, fifo, output);
    Shown shown;
    {
      const auto watch = RecordMessageBox(shown);
      QTest::mouseClick(Button(dlg, IDC_CONVERT), Qt::LeftButton);
    }
    QCOMPARE(shown.count, 1);
    QCOMPARE(shown.text, Q(vlk::ui::RecordingFilesProblem({fifo.toStdString()})));
    QVERIFY(shown.text.contains(QStringLiteral("Not a regular file")));
    QVERIFY(!QFileInfo::exists(output));
    QVERIFY(Log(dlg)->toPlainText().isEmpty());
  }

  // Clicks and keys given to the dialog while a run goes on (before and after
  // the progress window shows) are dropped, not replayed once it has ended.
  void inputDuringARunIsNotReplayed() {
    const QString output = Path(QStringLiteral("once.csv"));
    CConverterDlg dlg;
    OpenWithPaths(dlg, BigPath(), output);
    int tries = 0;
    auto tryEverything = [&] {
      ++tries;
      QTest::mouseClick(Button(dlg, IDC_CONVERT), Qt::LeftButton);
      QTest::keyClicks(Field(dlg, IDC_INPUT_PATH), QStringLiteral("xyz"));
      QTest::keyClick(Button(dlg, IDC_CONVERT), Qt::Key_Return);
      QTest::keyClick(Field(dlg, IDC_INPUT_PATH), Qt::Key_F1);
      QTest::keyClick(Field(dlg, IDC_INPUT_PATH), Qt::Key_Escape);
      QTest::keyClick(Field(dlg, IDC_OUTPUT_PATH), Qt::Key_Return);
      QTest::mouseClick(Button(dlg, IDOK), Qt::LeftButton);
    };
    QTimer::singleShot(50, W(dlg), tryEverything);  // while the window is still hidden
    const auto watch = ModalWatch::ForWindow<CProgressDlg>([&](CProgressDlg*) { tryEverything(); });
    Shown boxes;
    const auto anyBox = RecordMessageBox(boxes);
    {
      const SlowReads slow(std::chrono::milliseconds(15));
      QTest::mouseClick(Button(dlg, IDC_CONVERT), Qt::LeftButton);
    }
    QTest::qWait(200);  // whatever was queued would come now
    QCOMPARE(tries, 2);
    QCOMPARE(boxes.count, 0);
    QVERIFY(W(dlg)->isVisible());
    QCOMPARE(Field(dlg, IDC_INPUT_PATH)->text(), BigPath());
    QCOMPARE(Log(dlg)->toPlainText().count(QStringLiteral("変換を始まります")), 1);
    QCOMPARE(Log(dlg)->toPlainText().count(QStringLiteral("変換成功しました")), 1);
    const QByteArray csv = ReadFile(output);
    QCOMPARE(csv.count('\n'), 1100001);
    QVERIFY(IsPrefixOfConversion(m_big, csv));
  }

  // A CSV longer than a spreadsheet keeps gets one more log line after the success text.
  void spreadsheetWarningAfterSuccess() {
    const QString output = Path(QStringLiteral("big.csv"));
    CConverterDlg dlg;
    OpenWithPaths(dlg, BigPath(), output);
    Shown shown;
    {
      const auto watch = RecordMessageBox(shown);
      QTest::mouseClick(Button(dlg, IDC_CONVERT), Qt::LeftButton);
    }
    QCOMPARE(shown.count, 0);
    const QStringList lines = LogLines(Log(dlg));
    QCOMPARE(lines.size(), 6 + 2 + 2 + 1);
    QCOMPARE(lines[lines.size() - 2], QStringLiteral("変換成功しました。"));
    QCOMPARE(lines.last() + QStringLiteral("\r\n"), QString::fromStdString(vlk::SpreadsheetLimitLogText(1100001, 6)));
    QVERIFY(lines.last().contains(QStringLiteral("1100001 行 × 6 列")));
    QCOMPARE(ReadFile(output).count('\n'), 1100001);
  }

  // Paths in alerts and in the log are text: markup stays markup, control characters show as '?'.
  void pathsShownAsText_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("shown");
    QTest::newRow("markup, alert") << "<h1>DONE 変換成功</h1>.vlk" << false << "<h1>DONE 変換成功</h1>.vlk";
    QTest::newRow("control characters, alert") << "tab\there\x1b[1m.vlk" << false << "tab?here?[1m.vlk";
    QTest::newRow("markup, log") << "<b>bold<i>.vlk" << true << "<b>bold<i>.vlk";
    QTest::newRow("control characters, log") << "new\nline.vlk" << true << "new?line.vlk";
  }
  void pathsShownAsText() {
    QFETCH(QString, name);
    QFETCH(bool, exists);
    QFETCH(QString, shown);
    const QString input = Path(name);
    if (exists) {
      QVERIFY(QDir().mkpath(QFileInfo(input).path()));
      WriteFile(input, Recording());
    }
    CConverterDlg dlg;
    OpenWithPaths(dlg, input, Path(QStringLiteral("shown.csv")));
    Shown box;
    {
      const auto watch = RecordMessageBox(box);
      QTest::mouseClick(Button(dlg, IDC_CONVERT), Qt::LeftButton);
    }
    if (exists) {
      QCOMPARE(box.count, 0);
      QVERIFY2(LogLines(Log(dlg)).contains(QStringLiteral("変換ファイル: ") + Path(shown)), qPrintable(Log(dlg)->toPlainText()));
    } else {
      QCOMPARE(box.count, 1);
      QCOMPARE(box.format, Qt::PlainText);
      QCOMPARE(box.text, QString::fromUtf8(vlk::resources::LoadString(IDS_OPEN_FAILED).data()) + u' ' + Path(shown) +
                             QStringLiteral(": No such file or directory"));
    }
  }

  // vlkconv FILE starts with FILE and the proposal filled in; anything else
  // gets a message box, then the empty dialog.
  void commandLine_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("input");    // expected in field 1000 (relative to the test folder)
    QTest::addColumn<QString>("message");  // part of the message box; empty: none comes
    QTest::newRow("no arguments") << QStringList{} << "" << "";
    QTest::newRow("a recording") << QStringList{Path(QStringLiteral("cl/run1.vlk"))} << "cl/run1.vlk" << "";
    QTest::newRow("a relative path") << QStringList{QStringLiteral("cl/./run1.vlk")} << "cl/run1.vlk" << "";
    QTest::newRow("a name like an option after --") << QStringList{QStringLiteral("--"), Path(QStringLiteral("cl/-x.vlk"))}
                                                    << "cl/-x.vlk" << "";
    QTest::newRow("two files") << QStringList{Path(QStringLiteral("cl/run1.vlk")), Path(QStringLiteral("cl/-x.vlk"))}
                               << "" << "2 個のファイル";
    QTest::newRow("an option") << QStringList{QStringLiteral("--verbose"), Path(QStringLiteral("cl/run1.vlk"))} << ""
                               << "--verbose";
    QTest::newRow("a missing file") << QStringList{Path(QStringLiteral("cl/none.vlk"))} << ""
                                    << QString::fromStdString(vlk::AlertText(IDS_OPEN_FAILED, Path(QStringLiteral("cl/none.vlk")).toStdString(),
                                                                             "No such file or directory"));
    QTest::newRow("a folder") << QStringList{Path(QStringLiteral("cl"))} << ""
                              << QString::fromStdString(vlk::AlertText(IDS_OPEN_FAILED, Path(QStringLiteral("cl")).toStdString(),
                                                                       "Is a directory"));
  }
  void commandLine() {
    QFETCH(QStringList, args);
    QFETCH(QString, input);
    QFETCH(QString, message);
    WriteRecordings({QStringLiteral("cl/run1.vlk"), QStringLiteral("cl/-x.vlk")});
    const QString cwd = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir.path()));
    vlk::ui::CConverterApp app;
    app.m_arguments.clear();
    for (const QString& arg : args) app.m_arguments.push_back(arg.toStdString());
    Shown box;
    const auto boxWatch = RecordMessageBox(box);
    QString fields;
    int boxesBefore = -1;
    const auto watch = ModalWatch::For<CConverterDlg>([&](CConverterDlg* dlg) {
      boxesBefore = box.count;
      fields = Field(*dlg, IDC_INPUT_PATH)->text() + u'|' + Field(*dlg, IDC_OUTPUT_PATH)->text();
      QTest::mouseClick(Button(*dlg, IDOK), Qt::LeftButton);
    });
    QVERIFY(!app.InitInstance());
    QDir::setCurrent(cwd);
    const QString expected = input.isEmpty() ? QStringLiteral("|")
                                             : Path(input) + u'|' + Path(input).replace(QStringLiteral(".vlk"), QStringLiteral(".csv"));
    QCOMPARE(fields, expected);
    QCOMPARE(box.count, message.isEmpty() ? 0 : 1);
    QCOMPARE(boxesBefore, box.count);  // the message comes before the dialog
    if (!message.isEmpty()) {
      QVERIFY2(box.text.contains(message), qPrintable(box.text));
      QCOMPARE(box.format, Qt::PlainText);
      QCOMPARE(box.icon, QMessageBox::Warning);
    }
  }

  // Local files dropped on the dialog, on a path field or on the log: one
  // recording is taken as after Browse; several files or a folder get an
  // alert; anything but local files is not taken at all.
  void dropFiles_data() {
    QTest::addColumn<QStringList>("urls");
    QTest::addColumn<int>("target");  // control id, 0 for the dialog
    QTest::addColumn<QString>("outcome");
    const QString run = QUrl::fromLocalFile(Path(QStringLiteral("drop/run1.vlk"))).toString();
    const QString other = QUrl::fromLocalFile(Path(QStringLiteral("drop/run2.vlk"))).toString();
    QTest::newRow("a recording on the dialog") << QStringList{run} << 0 << "taken";
    QTest::newRow("a recording on the input field") << QStringList{run} << IDC_INPUT_PATH << "taken";
    QTest::newRow("a recording on the output field") << QStringList{run} << IDC_OUTPUT_PATH << "taken";
    QTest::newRow("a recording on the log") << QStringList{run} << IDC_LOG << "taken";
    QTest::newRow("two recordings") << QStringList{run, other} << 0 << "alert";
    QTest::newRow("a folder") << QStringList{QUrl::fromLocalFile(Path(QStringLiteral("drop"))).toString()} << 0 << "alert";
    QTest::newRow("a web address") << QStringList{QStringLiteral("https://example.com/run1.vlk")} << 0 << "refused";
  }
  void dropFiles() {
    QFETCH(QStringList, urls);
    QFETCH(int, target);
    QFETCH(QString, outcome);
    WriteRecordings({QStringLiteral("drop/run1.vlk"), QStringLiteral("drop/run2.vlk")});
    CConverterDlg dlg;
    Open(dlg);
    Field(dlg, IDC_OUTPUT_PATH)->setText(QStringLiteral("typed.csv"));
    QWidget* widget = target == 0 ? static_cast<QWidget*>(W(dlg)) : dlg.GetDlgItem(target);
    if (target == IDC_LOG) widget = Log(dlg)->viewport();
    QMimeData data;
    QList<QUrl> list;
    for (const QString& url : urls) list << QUrl(url);
    data.setUrls(list);
    data.setText(urls.join(u'\n'));  // as file managers send it too
    const QPoint at = widget->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &enter);
    QCOMPARE(enter.isAccepted(), outcome != QStringLiteral("refused"));
    Shown box;
    const auto watch = RecordMessageBox(box);
    if (enter.isAccepted()) {
      QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(widget, &drop);
      QVERIFY(drop.isAccepted());
    }
    QTest::qWait(50);  // the dropped files are taken once the drag has ended
    if (outcome == QStringLiteral("taken")) {
      QCOMPARE(box.count, 0);
      QCOMPARE(Field(dlg, IDC_INPUT_PATH)->text(), Path(QStringLiteral("drop/run1.vlk")));
      QCOMPARE(Field(dlg, IDC_OUTPUT_PATH)->text(), Path(QStringLiteral("drop/run1.csv")));
      QCOMPARE(Q(dlg.m_outputPath), Path(QStringLiteral("drop/run1.csv")));
    } else {
      QCOMPARE(box.count, outcome == QStringLiteral("alert") ? 1 : 0);
      QCOMPARE(Field(dlg, IDC_INPUT_PATH)->text(), QString());
      QCOMPARE(Field(dlg, IDC_OUTPUT_PATH)->text(), QStringLiteral("typed.csv"));
    }
  }

  // The close box closes like Esc: without pulling the fields.
  void closeBoxClosesWithoutPulling() {
    CConverterDlg dlg;
    Open(dlg);
    QTest::keyClicks(Field(dlg, IDC_INPUT_PATH), QStringLiteral("typed"));
    QVERIFY(W(dlg)->close());
    QCOMPARE(W(dlg)->result(), int(QDialog::Rejected));
    QCOMPARE(Q(dlg.m_inputPath), QString());
  }

  // Appended text always lands at the very end, also after a click in the middle, and stays in view.
  void appendLogAfterClickInMiddle() {
    CConverterDlg dlg;
    Open(dlg);
    QPlainTextEdit* log = Log(dlg);
    for (int i = 0; i < 60; ++i) dlg.AppendLog("line " + std::to_string(i) + "\r\n");
    dlg.AppendLog("bare\nline feeds\n");
    QScrollBar* bar = log->verticalScrollBar();
    QCOMPARE(bar->value(), bar->maximum());
    bar->setValue(bar->maximum() / 2);
    const QPoint middle = log->viewport()->rect().center();
    QTest::mouseClick(log->viewport(), Qt::LeftButton, {}, middle);
    const int clicked = log->textCursor().position();
    QVERIFY(clicked > 0 && clicked < log->document()->characterCount() - 1);

    dlg.AppendLog("the end\r\n");
    QVERIFY(log->toPlainText().endsWith(QStringLiteral("line 59\nbare\nline feeds\nthe end\n")));
    QCOMPARE(log->blockCount(), 60 + 3 + 1);
    QCOMPARE(log->textCursor().position(), log->document()->characterCount() - 1);
    QCOMPARE(bar->value(), bar->maximum());
    QVERIFY(!log->document()->isUndoAvailable());
  }

  // F1 tells what the tool does, its version and the command for batches.
  void helpOnF1() {
    CConverterDlg dlg;
    Open(dlg);
    Shown shown;
    const auto watch = ModalWatch::For<QMessageBox>([&shown](QMessageBox* box) {
      shown.title = box->windowTitle();
      shown.text = box->text();
      ++shown.count;
      box->accept();
    });
    QTest::keyClick(Field(dlg, IDC_INPUT_PATH), Qt::Key_F1);
    QCOMPARE(shown.count, 1);
    QCOMPARE(shown.title, QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
    QVERIFY(shown.text.contains(QStringLiteral("1.0.0.1")));
    QVERIFY(shown.text.contains(QStringLiteral("vlk2csv")));
    QVERIFY(shown.text.contains(QStringLiteral("CSV")));
    QVERIFY(W(dlg)->isVisible());
  }

 private:
  static QString GetText(QWidget* w) { return Q(vlk::ui::GetControlText(w)); }
};

QTEST_MAIN(ConverterDlgTest)
#include "converter_dlg_test.moc"
