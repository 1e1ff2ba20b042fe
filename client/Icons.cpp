#include "client/Icons.h"

#include "looks/Styles.h"

#include <QApplication>
#include <QFile>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>
#include <QToolButton>

#include <array>
#include <memory>

// The resource lives in a static library: its initialiser must be pulled in by hand.
static void InitIconResource() {
  Q_INIT_RESOURCE(icons);
}

namespace tresoria {

namespace {

constexpr std::array<const char*, kIconCount> kIconNames = {
    "masterpassword", "Login",       "save",       "browse",       "creditcard", "bankaccount",
    "Computer",       "ShareItem",   "export",     "import",       "share",      "about",
    "view",           "delete",      "edit",       "add",          "copy",       "exit",
    "settings",       "Excel",       "csv",        "ExportXML",    "ImportXML",  "subscription",
    "database",       "databaseexp", "copysecret", "databasesync", "overview",   "expiring",
    "expired"};

// The outline colour the icon files are drawn with, and its stand-in on dark
// windows: a lighter slate that stands out from a dark window by at least 3:1
// and still from the icons' light fills, which their inner lines cross.
constexpr QRgb kDrawnOutline = 0x2f3b4c;
constexpr QRgb kDarkWindowOutline = 0x7a8799;

// Renders an SVG icon with its outline recoloured for the look in force. The
// colour is asked for at every paint, so a change of look shows with the
// widgets' repaint; renderings are cached per look.
class OutlinedSvgIconEngine final : public QIconEngine {
 public:
  explicit OutlinedSvgIconEngine(const QString& path) : path_(path) {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
      svg_ = file.readAll();
    }
  }

  QIconEngine* clone() const override {
    return std::make_unique<OutlinedSvgIconEngine>(*this).release();  // owned by the QIcon
  }

  QString key() const override { return QStringLiteral("TresoriaOutlinedSvg"); }
  bool isNull() override { return svg_.isEmpty(); }

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    const qreal scale = painter->device()->devicePixelRatio();
    QPixmap image = pixmap(rect.size() * scale, mode, state);
    image.setDevicePixelRatio(scale);
    painter->drawPixmap(rect, image);
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
    const QPalette palette = QApplication::palette();
    const QString cacheKey = QStringLiteral("tresoria-icon:%1:%2x%3:%4:%5")
                                 .arg(path_)
                                 .arg(size.width())
                                 .arg(size.height())
                                 .arg(static_cast<int>(mode))
                                 .arg(palette.cacheKey());
    QPixmap result;
    if (QPixmapCache::find(cacheKey, &result)) {
      return result;
    }
    result = Render(size, IconOutlineColor(palette));
    if (mode != QIcon::Normal) {
      // Disabled and selected icons keep the style's own treatment.
      QStyleOption option;
      option.palette = palette;
      result = QApplication::style()->generatedIconPixmap(mode, result, &option);
    }
    QPixmapCache::insert(cacheKey, result);
    return result;
  }

 private:
  QPixmap Render(const QSize& size, const QColor& outline) const {
    QByteArray svg = svg_;
    if (outline.rgb() != QColor(kDrawnOutline).rgb()) {
      svg.replace(QByteArrayLiteral("stroke=\"") + QColor(kDrawnOutline).name().toLatin1() + '"',
                  QByteArrayLiteral("stroke=\"") + outline.name().toLatin1() + '"');
    }
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(svg);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    return QPixmap::fromImage(image);
  }

  QString path_;
  QByteArray svg_;
};

}  // namespace

QString IconName(int index) {
  return index >= 0 && index < kIconCount ? QString::fromLatin1(kIconNames[index]) : QString();
}

namespace {

void EnsureIconResource() {
  static const bool initialised = (InitIconResource(), true);
  Q_UNUSED(initialised);
}

}  // namespace

QIcon ApplicationIcon() {
  EnsureIconResource();
  return QIcon(QStringLiteral(":/icons/tresoria.svg"));
}

QIcon TresoriaIcon(int index) {
  EnsureIconResource();
  const QString name = IconName(index);
  if (name.isEmpty()) {
    return QIcon();
  }
  return QIcon(std::make_unique<OutlinedSvgIconEngine>(QStringLiteral(":/icons/%1.svg").arg(name))
                   .release());  // owned by the QIcon
}

QIcon TresoriaIcon(Icon icon) {
  return TresoriaIcon(static_cast<int>(icon));
}

QColor IconOutlineColor(const QPalette& palette) {
  const QColor window = palette.color(QPalette::Window);
  const QColor drawn(kDrawnOutline);
  const QColor lighter(kDarkWindowOutline);
  return styles::ContrastRatio(drawn, window) >= styles::ContrastRatio(lighter, window) ? drawn
                                                                                        : lighter;
}

void SetUpIconButton(QToolButton& button, Icon icon, const QString& hint, ButtonWidth width) {
  button.setIcon(TresoriaIcon(icon));
  button.setIconSize(QSize(32, 32));
  button.setAutoRaise(true);
  button.setToolTip(hint);
  if (width == ButtonWidth::Fill) {
    button.setFixedHeight(39);
    button.setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  } else {
    button.setFixedSize(48, 39);
  }
}

}  // namespace tresoria
