#pragma once

#include <QColor>

class DataSet;
class QPalette;
class QWidget;

// What a data-bound control shows its dataset doing.
enum class ControlState { Browse, Edit, Insert, Delete, Search, ReadOnly };

// Editing yellow, inserting lime, deleting red, searching aqua, read-only silver; browsing
// keeps the palette's own base colour.
QColor stateColor(ControlState state, const QPalette& palette);

// A read-only control is silver whatever the dataset does.
ControlState controlState(const DataSet* dataSet, bool readOnly);

// Paints the control's base in its state colour when the dataset has the colour scheme on, and
// gives it the normal base back otherwise.
void applyStateColor(QWidget* control, const DataSet* dataSet, bool readOnly);
void applyStateColor(QWidget* control, ControlState state);
