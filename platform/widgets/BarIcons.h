#pragma once

#include <QIcon>

enum class BarGlyph { First, Prior, Next, Last, Edit, Insert, Delete, Post, Cancel, Refresh, Order, Search, ClearSearch };

// The small drawn glyphs of the data bars (the disabled look comes from QIcon).
QIcon barIcon(BarGlyph glyph);
