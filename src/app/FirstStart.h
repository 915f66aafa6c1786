#pragma once

#include <QString>
#include <QStringList>

namespace zarn {

// A first start from the desktop keeps the program's files in a directory of its own
// (~/.config/zarnpm), which holds nothing yet: no templates for Apply Template, no macros for
// the tool bar. These are copied there from the installed samples.

// Copies from `sampleDirectory` (the installed share/zarnpm) into `filesDirectory` the sample
// templates ZARNPM.TPL, the macro list ZARNPM.RXD and the macros under macros/, each only when
// `filesDirectory` has no file of that name: nothing of the sysop's is overwritten. The macro
// list's paths, relative to the samples' directory, are written as the paths of the copies, so
// that the tool bar finds them from any current directory. Returns the files copied.
QStringList copySampleFiles(const QString& sampleDirectory, const QString& filesDirectory);

// The first start in `filesDirectory`: it holds no profile yet. Then the samples are copied
// from the first of `sampleDirectories` that holds them, and the files copied are returned.
QStringList prepareFirstStart(const QString& filesDirectory, const QStringList& sampleDirectories);

} // namespace zarn
