#pragma once
// GCC 12 reports a few warnings on correct test code once the optimiser has
// inlined deeply (Release and RelWithDebInfo builds). These macros silence one
// named warning around the lines where it is known to be false; each use says
// which compiler fault it works around. Other compilers see nothing.

#if defined(__GNUC__) && !defined(__clang__)
#define QX_PRAGMA(text) _Pragma(#text)
#define QX_GCC_IGNORE_BEGIN(warning) QX_PRAGMA(GCC diagnostic push) QX_PRAGMA(GCC diagnostic ignored warning)
#define QX_GCC_IGNORE_END QX_PRAGMA(GCC diagnostic pop)
#else
#define QX_GCC_IGNORE_BEGIN(warning)
#define QX_GCC_IGNORE_END
#endif
