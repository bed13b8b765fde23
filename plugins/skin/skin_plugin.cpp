// The skin plug-in: "SkinH_" exports that give the program's windows a look from a Qt style
// sheet. A skin is applied to every top-level window (and, through style-sheet inheritance, to
// their dialogs); windows that appear later get it when they are first shown.
//
// Exports (arguments in call order; every result is 1 for done, 0 for not done):
//   SkinH_AttachRes(data, length, password, hue, saturation, brightness)
//   SkinH_AdjustHSV(hue, saturation, brightness)     hue -180..180, the others -100..100
//   SkinH_Detach()
//   SkinH_SetWindowAlpha(window, alpha)              window 0: every skinned window; alpha 0..255
//   SkinH_SetAero(on)
//   SkinH_SetTitleMenuBar(window, show, a, b, c)
//   SkinH_AttachEx(path, password)                   path: UTF-8 file name of a style sheet
//   SkinH_DetachEx(window)
//   SkinH_AdjustAero(alpha, shade, radius, shadow, shadow_colour, r, g, b, blur)
// A window argument is the address of a QWidget. The password is accepted and not used: skins
// are plain style sheets.
#include <QApplication>
#include <QColor>
#include <QEvent>
#include <QFile>
#include <QHash>
#include <QPointer>
#include <QRegularExpression>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cstring>

#include "foundation/loader/plugin_exports.h"

namespace {

constexpr const char* kPreviousSheet = "_moheng_skin_previous_sheet";

struct Skin;

// Gives windows that appear after the skin was attached the same look.
class WindowWatcher : public QObject {
 public:
  explicit WindowWatcher(Skin* skin) : skin_(skin) {}
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Skin* skin_;
};

struct Skin {
  QString base_sheet;  // as attached
  QString sheet;       // after the colour adjustment
  int hue = 0, saturation = 0, brightness = 0;
  bool attached = false;
  bool aero = false;
  std::array<intptr_t, 9> aero_params{235, 0, 0, 0, 0, 0, 0, 0, 0};
  QList<QPointer<QWidget>> skinned;
  QList<QPointer<QWidget>> excluded;
  WindowWatcher* watcher = nullptr;
};

Skin* g_skin = nullptr;

bool have_gui() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

bool is_excluded(QWidget* w) {
  return std::any_of(g_skin->excluded.begin(), g_skin->excluded.end(), [w](const QPointer<QWidget>& p) { return p == w; });
}

bool is_top_level(QWidget* w) { return w && w->isWindow() && !w->parentWidget(); }

void skin_window(QWidget* w) {
  if (!is_top_level(w) || is_excluded(w)) return;
  if (!w->property(kPreviousSheet).isValid()) w->setProperty(kPreviousSheet, w->styleSheet());
  if (w->styleSheet() != g_skin->sheet) w->setStyleSheet(g_skin->sheet);
  if (g_skin->aero) w->setWindowOpacity(static_cast<double>(g_skin->aero_params[0]) / 255.0);
  for (const auto& p : g_skin->skinned) {
    if (p == w) return;
  }
  g_skin->skinned.append(w);
}

void unskin_window(QWidget* w) {
  if (!w) return;
  const QVariant previous = w->property(kPreviousSheet);
  if (previous.isValid()) {
    w->setStyleSheet(previous.toString());
    w->setProperty(kPreviousSheet, QVariant());
  }
  w->setWindowOpacity(1.0);
}

bool WindowWatcher::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Show && skin_->attached && watched->isWidgetType()) {
    skin_window(static_cast<QWidget*>(watched));
  }
  return false;
}

// Shifts the hue (degrees) and scales saturation and brightness (percent, -100..100) of a colour.
QColor adjusted(const QColor& c, int hue, int saturation, int brightness) {
  int h, s, v, a;
  c.getHsv(&h, &s, &v, &a);
  if (h >= 0) h = ((h + hue) % 360 + 360) % 360;
  auto scale = [](int x, int percent) {
    double r = percent >= 0 ? x + (255 - x) * percent / 100.0 : x * (100 + percent) / 100.0;
    return std::clamp(static_cast<int>(r + 0.5), 0, 255);
  };
  return QColor::fromHsv(h, scale(s, saturation), scale(v, brightness), a);
}

QString adjust_sheet(const QString& sheet, int hue, int saturation, int brightness) {
  if (hue == 0 && saturation == 0 && brightness == 0) return sheet;
  static const QRegularExpression colour(QStringLiteral("#([0-9a-fA-F]{6}|[0-9a-fA-F]{3})(?![0-9a-fA-F])"));
  QString out;
  qsizetype last = 0;
  auto it = colour.globalMatch(sheet);
  while (it.hasNext()) {
    const auto m = it.next();
    out += sheet.mid(last, m.capturedStart() - last);
    out += adjusted(QColor(m.captured(0)), hue, saturation, brightness).name();
    last = m.capturedEnd();
  }
  out += sheet.mid(last);
  return out;
}

// Qt ignores a style sheet it cannot parse and only says so on the message log; a throwaway
// widget catches that, so a broken sheet is refused instead of being half applied.
QtMessageHandler g_previous_handler = nullptr;
bool g_parse_failed = false;
void catch_parse_errors(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.contains(QLatin1String("Could not parse"))) {
    g_parse_failed = true;
    return;
  }
  if (g_previous_handler) g_previous_handler(type, context, message);
}

bool sheet_parses(const QString& sheet) {
  g_parse_failed = false;
  g_previous_handler = qInstallMessageHandler(catch_parse_errors);
  {
    QWidget probe;
    probe.setAttribute(Qt::WA_DontShowOnScreen);
    probe.setStyleSheet(sheet);
    probe.ensurePolished();
  }
  qInstallMessageHandler(g_previous_handler);
  return !g_parse_failed;
}

void apply_everywhere() {
  g_skin->sheet = adjust_sheet(g_skin->base_sheet, g_skin->hue, g_skin->saturation, g_skin->brightness);
  for (QWidget* w : QApplication::topLevelWidgets()) skin_window(w);
  if (!g_skin->watcher) {
    g_skin->watcher = new WindowWatcher(g_skin);
    qApp->installEventFilter(g_skin->watcher);
  }
}

void remove_everywhere() {
  for (const auto& p : g_skin->skinned) unskin_window(p);
  g_skin->skinned.clear();
  if (g_skin->watcher) {
    qApp->removeEventFilter(g_skin->watcher);
    delete g_skin->watcher;
    g_skin->watcher = nullptr;
  }
}

intptr_t attach_sheet(const QString& sheet, intptr_t hue, intptr_t saturation, intptr_t brightness) {
  if (!g_skin || !have_gui()) return 0;
  if (sheet.trimmed().isEmpty() || !sheet_parses(sheet)) return 0;
  remove_everywhere();
  g_skin->base_sheet = sheet;
  g_skin->hue = static_cast<int>(std::clamp<intptr_t>(hue, -180, 180));
  g_skin->saturation = static_cast<int>(std::clamp<intptr_t>(saturation, -100, 100));
  g_skin->brightness = static_cast<int>(std::clamp<intptr_t>(brightness, -100, 100));
  g_skin->attached = true;
  apply_everywhere();
  return 1;
}

QWidget* as_widget(intptr_t window) { return reinterpret_cast<QWidget*>(window); }

intptr_t on_attach() {
  g_skin = new Skin;
  return 1;
}

void on_detach() {
  if (!g_skin) return;
  // The watcher's code lives in this plug-in: it must be gone before the plug-in is.
  if (QCoreApplication::instance()) remove_everywhere();
  delete g_skin;
  g_skin = nullptr;
}

}  // namespace

MOHENG_EXPORT(SkinH_AttachRes) {
  if (!a1 || a2 <= 0 || a2 > (64 << 20)) return 0;
  const QString sheet = QString::fromUtf8(reinterpret_cast<const char*>(a1), static_cast<qsizetype>(a2));
  return attach_sheet(sheet, a4, a5, a6);
}

MOHENG_EXPORT(SkinH_AdjustHSV) {
  if (!g_skin || !g_skin->attached || !have_gui()) return 0;
  g_skin->hue = static_cast<int>(std::clamp<intptr_t>(a1, -180, 180));
  g_skin->saturation = static_cast<int>(std::clamp<intptr_t>(a2, -100, 100));
  g_skin->brightness = static_cast<int>(std::clamp<intptr_t>(a3, -100, 100));
  apply_everywhere();
  return 1;
}

MOHENG_EXPORT(SkinH_Detach) {
  if (!g_skin || !have_gui()) return 0;
  remove_everywhere();
  g_skin->attached = false;
  g_skin->base_sheet.clear();
  g_skin->sheet.clear();
  return 1;
}

MOHENG_EXPORT(SkinH_SetWindowAlpha) {
  if (!g_skin || !have_gui()) return 0;
  const double opacity = static_cast<double>(std::clamp<intptr_t>(a2, 0, 255)) / 255.0;
  if (QWidget* w = as_widget(a1)) {
    w->setWindowOpacity(opacity);
    return 1;
  }
  for (const auto& p : g_skin->skinned) {
    if (p) p->setWindowOpacity(opacity);
  }
  return 1;
}

MOHENG_EXPORT(SkinH_SetAero) {
  if (!g_skin || !have_gui()) return 0;
  g_skin->aero = a1 == 1;
  for (const auto& p : g_skin->skinned) {
    if (p) p->setWindowOpacity(g_skin->aero ? static_cast<double>(g_skin->aero_params[0]) / 255.0 : 1.0);
  }
  return 1;
}

MOHENG_EXPORT(SkinH_SetTitleMenuBar) {
  QWidget* w = as_widget(a1);
  if (!g_skin || !have_gui() || !w || !w->isWindow()) return 0;
  const bool visible = w->isVisible();
  w->setWindowFlag(Qt::FramelessWindowHint, a2 == 0);
  if (visible) w->show();  // changing the frame hides a window
  return 1;
}

MOHENG_EXPORT(SkinH_AttachEx) {
  if (!a1) return 0;
  QFile f(QString::fromUtf8(reinterpret_cast<const char*>(a1)));
  if (!f.open(QIODevice::ReadOnly) || f.size() > (64 << 20)) return 0;
  return attach_sheet(QString::fromUtf8(f.readAll()), 0, 0, 0);
}

MOHENG_EXPORT(SkinH_DetachEx) {
  QWidget* w = as_widget(a1);
  if (!g_skin || !have_gui() || !w) return 0;
  unskin_window(w);
  g_skin->skinned.removeAll(QPointer<QWidget>(w));
  if (!is_excluded(w)) g_skin->excluded.append(w);
  return 1;
}

MOHENG_EXPORT(SkinH_AdjustAero) {
  if (!g_skin || !have_gui()) return 0;
  g_skin->aero_params = {std::clamp<intptr_t>(a1, 0, 255), a2, a3, a4, a5, a6, a7, a8, a9};
  if (g_skin->aero) {
    for (const auto& p : g_skin->skinned) {
      if (p) p->setWindowOpacity(static_cast<double>(g_skin->aero_params[0]) / 255.0);
    }
  }
  return 1;
}

// Attach and detach hooks only: the exports are looked up by name.
extern "C" MOHENG_EXPORT_DATA const MohengExportTable moheng_export_table = {
    MOHENG_EXPORT_MAGIC, 1, 0, nullptr, on_attach, on_detach,
};
