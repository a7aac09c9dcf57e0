#include "ui/FileFilter.h"

namespace {

// "*.ppu;*.bak" -> "*.ppu *.bak"; "*.*" matches every file, with or without an extension.
QString QtPatterns(const QString& patterns) {
  QStringList out;
  for (const QString& p : patterns.split(u';', Qt::SkipEmptyParts)) {
    const QString trimmed = p.trimmed();
    if (!trimmed.isEmpty()) out << (trimmed == QStringLiteral("*.*") ? QStringLiteral("*") : trimmed);
  }
  return out.join(u' ');
}

}  // namespace

QStringList QtNameFilters(const std::string& filter) {
  const QStringList parts = QString::fromUtf8(filter).split(u'|');
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString description = parts[i].trimmed();
    const QString patterns = QtPatterns(parts[i + 1]);
    if (description.isEmpty() && patterns.isEmpty()) break;  // the closing "||"
    if (patterns.isEmpty()) continue;
    // Qt takes the patterns from the last parentheses; the dialog hides them again
    // (HideNameFilterDetails), so the description shows as written.
    filters << QStringLiteral("%1 (%2)").arg(description.isEmpty() ? patterns : description, patterns);
  }
  return filters;
}

bool IsWildcardName(const std::string& name) {
  return name.find_first_of("*?") != std::string::npos;
}
