// What the QML module's sources and the generated ones (type registrations, compiled QML) read
// besides Qt Core: Qt QML and QCoro (see precompiled_qt_core.h).
#pragma once

#include "precompiled_qt_core.h"

#include <QtQml/qjsengine.h>
#include <QtQml/qqmlcomponent.h>
#include <QtQml/qqmlcontext.h>
#include <QtQml/qqmlengine.h>
#include <QtQml/qqmlprivate.h>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>
