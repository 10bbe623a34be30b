#pragma once

#include <QStringList>

namespace fb {
class Attachment;
}

namespace closingscheck {

// The closed months that current has and other lacks, a line each ("Lasteaed Päike (1):
// veebruar 2024"), by institution and month. A database without closed months' table has none.
QStringList lackingClosings(fb::Attachment& current, fb::Attachment& other);

} // namespace closingscheck
