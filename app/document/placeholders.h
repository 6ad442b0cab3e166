#pragma once

#include <QList>
#include <QString>
#include <optional>
#include <utility>

struct Adresa;
struct Client;
struct Contract;
struct ProcesVerbal;

// The placeholders of one kind of document with their values, in the order they are filled.
using PlaceholderTable = QList<std::pair<QString, QString>>;

// Filling the placeholder fields ("{{client_denumire}}") of module texts from a document's
// record and its client.
namespace Placeholders {

[[nodiscard]] PlaceholderTable forContract(const Contract &contract, const std::optional<Client> &client);
[[nodiscard]] PlaceholderTable forProcesVerbal(const ProcesVerbal &pv, const std::optional<Client> &client);
[[nodiscard]] PlaceholderTable forAdresa(const Adresa &adresa, const std::optional<Client> &client);

// Replaces the table's placeholders one after the other, so a value holding a later
// placeholder is filled too; every other {{name}} made of ASCII word characters then becomes
// [name]. Braces around anything else stay as they are. A placeholder whose filling would make
// the text longer than 2,000,000 characters is left to be marked.
[[nodiscard]] QString fill(const QString &text, const PlaceholderTable &table);

} // namespace Placeholders
