// The standard and Qt Core headers that most of the app's sources read, parsed once into a
// precompiled header (clang builds only; see scrivela_precompile_headers in CMakeLists.txt).
// Every source still includes what it uses: the GCC build, which has no precompiled headers,
// compiles the same sources and fails on a missing include.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
