/*
 * Runs the flows that list screens share: search filtering, confirmed deletion and the form dialog
 * that reopens until the server accepts. Deletion and the dialog loop are coroutines that hold a
 * guard on the screen. At each resume they stop if the screen was destroyed, since an awaited
 * dialog or request can outlive it.
 */
#include "mechanisms/list_screen_state.h"

ListScreenState::ListScreenState(Ports ports, QObject *parent) : QObject(parent), m_ports(ports), m_model(this) {}

void ListScreenState::setCautare(const QString &cautare)
{
    if (m_cautare == cautare)
        return;
    m_cautare = cautare;
    Q_EMIT cautareChanged();
    // Filters only on a real change, after cautareChanged has been emitted.
    _filtreaza();
}

void ListScreenState::_filtreaza()
{
    m_model.filter(m_cautare.trimmed().toLower());
}

void ListScreenState::deleteConfirmed(std::optional<int> id, std::function<QCoro::Task<Envelope>(int)> sterge,
                                      StergereTexte texte)
{
    // The returned task is not kept; the deletion continues on its own after the confirmation
    // dialog.
    confirmAndDelete(id, std::move(sterge), std::move(texte));
}

QCoro::Task<> ListScreenState::confirmAndDelete(std::optional<int> id, std::function<QCoro::Task<Envelope>(int)> sterge,
                                                StergereTexte texte)
{
    QPointer<ListScreenState> guard(this);
    const bool da = co_await m_ports.dialogs->confirm(texte.titlu, texte.intrebare, texte.nu, texte.da, texte.rosu);
    // A refusal, a missing id or a closed screen ends the flow before anything is sent.
    if (!da || !id || !guard)
        co_return;
    Envelope answer;
    try {
        answer = co_await sterge(*id);
    } catch (const AppError &error) {
        if (guard)
            m_ports.messenger->show(errorText(error.text()), texte.esec);
        co_return;
    }
    if (!guard)
        co_return;
    if (!answer.success()) {
        m_ports.messenger->show(answer.errorMessage(), MessageKind::Error);
        co_return;
    }
    // With succesDeLaServer set, the server's message is shown; an empty text shows nothing.
    const QString succes = texte.succesDeLaServer ? answer.message() : texte.succes;
    if (!succes.isEmpty())
        m_ports.messenger->show(succes, MessageKind::Success);
    // The list reloads only after a successful deletion.
    _incarca();
}

QCoro::Task<> untilAccepted(Ports ports, QPointer<QObject> screen, DialogDraft draft, DialogSubmit submit,
                            std::function<void(const Envelope &)> answered)
{
    while (true) {
        const std::optional<QVariantMap> values = co_await ports.dialogs->editDraft(draft);
        if (!values || !screen)
            co_return;
        Envelope answer;
        try {
            // g++ 12 loses the temporary of a call inside co_await: the request is made first.
            std::optional<QCoro::Task<Envelope>> request = submit(*values);
            if (!request)
                co_return;
            answer = co_await std::move(*request);
        } catch (const AppError &error) {
            answer = Envelope::transportFailure(error);
        }
        if (!screen)
            co_return;
        answered(answer);
        if (answer.success())
            co_return;
        // After a refusal, each non-note field takes its confirmed value, or keeps its own when
        // the key is absent, before the dialog reopens.
        for (DraftField &field : draft.fields) {
            if (field.kind != DraftField::Kind::Note)
                field.value = values->value(field.key, field.value);
        }
    }
}
