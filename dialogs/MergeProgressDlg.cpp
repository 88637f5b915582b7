/*
 * Shows merge progress in a dialog it owns and, when m_log is set, reports the steps as text. show
 * must come first, since setProgress and close do nothing without a dialog.
 */
#include "MergeProgressDlg.h"

#include <climits>

#include "ProgressDlg.h"
#include "VclComCtrls.h"

ProgressMergeDialog::~ProgressMergeDialog()
{
    delete m_dialog;
}

void ProgressMergeDialog::show(const GString& title)
{
    // A second show replaces the old dialog and restarts the log state.
    delete m_dialog;
    m_dialog = new TProgressDialog(nullptr);
    m_dialog->setCaption(title);
    m_dialog->show();
    m_dialog->update();
    m_shownLogged = false;
    m_lastTenth = -1;
}

void ProgressMergeDialog::setProgress(int64_t done, int64_t total)
{
    if (!m_dialog)
        return;
    TProgressBar* bar = m_dialog->ProgressBar;
    // The bar takes int, so the total is capped; the minimum of 1 also keeps the division below
    // from dividing by zero.
    const int max = int(total > INT_MAX ? INT_MAX : total < 1 ? 1 : total);
    const int position = int(done < 0 ? 0 : done > max ? max : done);
    if (bar->GetMax() != max)
        bar->SetMax(max);
    if (m_log && !m_shownLogged) {
        m_log("progress show \"" + std::string(m_dialog->getCaption().c_str()) + "\" max=" + std::to_string(max));
        m_shownLogged = true;
    }
    bar->SetPosition(position);
    bar->Update();
    // Widened before multiplying by 10. With max 200, position 39 is in tenth 1 and 40 in tenth 2,
    // so 40 is logged.
    const int64_t tenth = int64_t(position) * 10 / max;
    if (m_log && (position == 1 || position == max || tenth != m_lastTenth))
        m_log("progress position=" + std::to_string(position));
    m_lastTenth = tenth;
}

void ProgressMergeDialog::close()
{
    if (!m_dialog)
        return;
    delete m_dialog;
    m_dialog = nullptr;
    if (m_log)
        m_log("progress closed");
}
