#include "ui/qt_charset.h"

#include "core/tables/charset.h"

#include <algorithm>

QString fromTableText(std::string_view bytes) {
    // Outside 0x80-0x9F the charset is Latin-1, which Qt widens byte for byte.
    if (std::none_of(bytes.begin(), bytes.end(), [](char c) {
            const auto b = static_cast<unsigned char>(c);
            return b >= 0x80 && b <= 0x9F;
        }))
        return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    const std::string utf8 = utf8FromCp1252(bytes);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::optional<std::string> toTableText(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return cp1252FromUtf8(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

QString firstUncarriable(const QString& text) {
    for (auto it = text.cbegin(); it != text.cend(); ++it) {
        char32_t cp = it->unicode();
        int width = 1;
        if (it->isHighSurrogate() && it + 1 != text.cend() && (it + 1)->isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(*it, *(it + 1));
            width = 2;
        }
        if (!cp1252CanEncode(cp))
            return QString(it, width);
        if (width == 2)
            ++it;
    }
    return {};
}

QString uncarriableMessage(const QString& character) {
    return QStringLiteral("The character %1 cannot be stored. Please use another character")
        .arg(character);
}
