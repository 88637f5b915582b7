// The start-up offers (the promotion panel, the recommendation, the update
// reminder), the online update's menu entry, and the commands through which
// the tutorial panel and the Tasks menu drive the main window.

#include <ctime>
#include <memory>

#include "BrushModel.h"
#include "BrushSrv.h"
#include "Core.h"
#include "EffectModel.h"
#include "GDebug.h"
#include "GIniFile.h"
#include "GParamSet.h"
#include "GResString.h"
#include "GSystem.h"
#include "GModule.h"
#include "GcMessageDlg.h"
#include "GcToolBar.h"
#include "Layer.h"
#include "MainForm.h"
#include "PictureFramePanel.h"
#include "Picture.h"
#include "Promotion.h"
#include "Session.h"
#include "SessionFamily.h"
#include "ToolMode.h"
#include "ToolModeSrv.h"
#include "ToolModes.h"
#include "Tutor.h"
#include "UpdateClient.h"

namespace {

constexpr int kRecommendCaption = 50449;  // "%s weiterempfehlen"
constexpr int kUpdateQuestion = 50448;
constexpr int kUpdateYes = 49196;  // "Aktualisieren"
constexpr int kYes = 49615;        // "Ja"
constexpr int kNo = 49789;         // "Nein"
// Answer ids are the keys under which GcMessageDlg stores a remembered answer, so each question
// needs its own.
constexpr uint8_t kUpdateAnswerId = 2;
constexpr uint8_t kRecommendAnswerId = 3;
constexpr int kWarningIcon = 1;
// The button ids double as the results of execute() and as the stored answers.
constexpr int kAnswerYes = 3;
constexpr int kAnswerNo = 4;
// The reminder comes once the last update is longer ago than this.
constexpr long long kUpdateInterval = 2592000;  // 30 days

// The caller owns the returned file object; null without a core or when there is no such file to
// open.
GIniFile* installCfg() { return theCore ? theCore->openInstallCfg() : nullptr; }

// The effect attached to the active layer (or the background) of the
// active picture; none without one.
GH::Effect* currentEffect(TMainForm& form)
{
    GH::Picture* picture = form.getActivePicture();
    GH::Layer* layer = picture ? picture->activeLayerOrBackground() : nullptr;
    return layer ? dynamic_cast<GH::Effect*>(layer->effect()) : nullptr;
}

ToolMode* currentTool()
{
    return theCore && theCore->toolModeSrv ? theCore->toolModeSrv->current(false) : nullptr;
}

// Exports the whole parameter set, overwrites the named values and imports it again, so all other
// settings of the effect survive. The panel is told last, when the effect already holds the new
// values. A null effect is ignored.
void setEffectInts(GH::Effect* effect, std::initializer_list<const char*> names, int value)
{
    if (!effect)
        return;
    GParamSet params;
    effect->exportParams(params);
    for (const char* name : names)
        params.setInt(name, value);
    effect->importParams(params);
    effect->controlPanelChanged();
}

}  // namespace

// --- the start-up offers ---

void TMainForm::showStartupOffers()
{
    if (!theCore)
        return;
    std::unique_ptr<GIniFile> ini(theCore->openProgramIni());

    // 1. The promotion panel, only on an empty desktop.
    if (!isPromotionHidden() && (!framePanel || framePanel->frameCount() == 0))
        createPromotionDlg();

    // 2. The recommendation.
    if (isRecommendationEnabled()) {
        // The same link that enables the recommendation also makes its menu item visible, at every
        // start and not just at those that ask.
        if (TMenuItem* item = Published<TMenuItem>(this, "RecommendationMI")) {
            item->SetVisible(true);
            item->SetCaption(AnsiString(theCore->formatWithProgramTitle(kRecommendCaption, true, true).c_str()));
        }
        maybeShowRecommendation();
    }

    // 3. The update reminder. The date is rewritten before the question, so
    // that a start that ends inside it does not ask again at once.
    const long long now = currentTime ? currentTime() : (long long)std::time(nullptr);
    const GString stored = ini->readString("Statistics", "LastUpdateDate", GString());
    long long last = now;
    // With no stored date, last stays equal to now, the difference is 0 and no reminder comes.
    // Text that is not a number reads as 0, which counts as long overdue.
    if (!stored.isEmpty()) {
        last = std::strtoll(stored.c_str(), nullptr, 10);
    }
    // Exactly 2592000 seconds is still recent enough; the question comes from 2592001 on.
    if (now - last <= kUpdateInterval)
        return;
    ini->writeString("Statistics", "LastUpdateDate", GString().format("%lld", now));
    GcMsgButtonVector buttons;
    buttons.push_back({kAnswerYes, LoadRStr(kUpdateYes)});
    buttons.push_back({kAnswerNo, LoadRStr(kNo)});
    std::unique_ptr<GcMessageDlg> question(
        new GcMessageDlg(this, LoadRStr(kUpdateQuestion), kUpdateAnswerId, kWarningIcon, buttons));
    const int answer = question->execute();
    // The dialog is destroyed before the update starts, so it is no longer around while the
    // updater works.
    question.reset();
    if (answer == kAnswerYes)
        OnAutoUpdateClick(this);
}

bool TMainForm::isRecommendationEnabled()
{
    // The link in the install configuration acts as the switch: no file or an empty link means no
    // recommendation.
    std::unique_ptr<GIniFile> cfg(installCfg());
    return cfg && !cfg->readString("RecommendationDlg", "WebRecommendationLink", GString()).isEmpty();
}

// Asks at every seventh start and sends only on a Yes. It expects the install configuration to be
// there, which showStartupOffers checks first through isRecommendationEnabled.
void TMainForm::maybeShowRecommendation()
{
    if (!theCore)
        return;
    const int starts = theCore->getStartCount();
    // Starts 7, 14 and 21 pass. Zero needs its own test, because 0 % 7 is 0 as well.
    if (starts <= 0 || starts % 7 != 0)
        return;
    std::unique_ptr<GIniFile> cfg(installCfg());
    GString text = cfg->readString("RecommendationDlg", "DialogText", GString());
    text.unescapeNewlines();
    if (text.isEmpty())
        return;
    GcMsgButtonVector buttons;
    // The configuration may replace the button texts; the resource strings are the fallback.
    buttons.push_back({kAnswerYes, cfg->readString("RecommendationDlg", "DialogYes", LoadRStr(kYes))});
    buttons.push_back({kAnswerNo, cfg->readString("RecommendationDlg", "DialogNo", LoadRStr(kNo))});
    // Closed before the dialog waits for the user; sendRecommendation opens the file again for
    // itself.
    cfg.reset();
    std::unique_ptr<GcMessageDlg> question(
        new GcMessageDlg(this, text, kRecommendAnswerId, kWarningIcon, buttons));
    const int answer = question->execute();
    question.reset();
    if (answer != kAnswerYes)
        return;
    // A remembered Yes would send the mail at every seventh start unasked.
    if (GcMessageDlg::getStoredAnswer(kRecommendAnswerId) == kAnswerYes)
        GcMessageDlg::setStoredAnswer(kRecommendAnswerId, kAnswerNo);
    sendRecommendation();
}

// Tries a mail first and opens the web link only when sendMail reports failure. A body that is
// missing or empty ends it without either.
void TMainForm::sendRecommendation()
{
    std::unique_ptr<GIniFile> cfg(installCfg());
    if (!cfg)
        return;
    const GString subject = cfg->readString("RecommendationDlg", "MailSubject", GString());
    const GString bodyPath = cfg->readString("RecommendationDlg", "MailBodyPath", GString());
    const GString link = cfg->readString("RecommendationDlg", "WebRecommendationLink", GString());
    cfg.reset();
    GString body;
    if (!loadRecommendationBody(bodyPath, body))
        return;
    if (body.isEmpty() || sendMail(subject, body))
        return;
    // The link comes from a file anybody may edit: only a web page is handed
    // to the desktop, never a program or a local file.
    if (link.left(7) == "http://" || link.left(8) == "https://")
        shellOpen(link);
}

void TMainForm::RecommendationMIClick(TObject*) { sendRecommendation(); }

// False means the file could not be loaded. An empty file still gives true, which is why the
// caller tests the body as well.
bool loadRecommendationBody(const GString& path, GString& body)
{
    if (!body.loadFromFile(path))
        return false;
    body.unescapeNewlines();
    return true;
}

void TMainForm::OnAutoUpdateClick(TObject*)
{
    // A record that cannot be made is the same as no update: nothing happens.
    try {
        // Both the constructor and start() are inside the try. Only GExSharedMemory is swallowed;
        // any other exception reaches the caller.
        AutoUpdate update;
        update.start();
    } catch (const GExSharedMemory&) {
    }
}

// --- the tutorial commands ---

void TMainForm::tutorPageCommand(int command)
{
    switch (command) {
    case 0:
    case 1:
    case 2:
    case 3:
        // Commands 0 to 3 choose brushes 3 to 6 of the brush service. A tool returned by
        // currentTool proves that theCore exists. The tool gets a clone, so changes to it leave
        // the service's brush alone.
        if (ToolMode* tool = currentTool())
            if (theCore->brushSrv)
                if (GH::Brush* templ = theCore->brushSrv->brushAt(command + 3))
                    tool->setBrush(templ->clone());
        return;
    case 4:
    case 5:
        // Resetting comes before the automatic correction, since the other order would wipe out
        // its result. Without an effect the menu handler still runs.
        if (GH::Effect* effect = currentEffect(*this)) {
            effect->setDefaults();
            effect->controlPanelChanged();
        }
        if (command == 4)
            AutoContrastMIClick(this);
        else
            OnAutoColorMIClick(this);
        return;
    case 6:
    case 7:
    case 8:
        // Maps 6, 7 and 8 to a Sharp value of 0, 1 and 2.
        setEffectInts(currentEffect(*this), {"Sharp"}, command - 6);
        return;
    case 9:
    case 10:
        // With any other tool active the cast gives null and the command does nothing; 10 turns
        // magnetic on, 9 turns it off.
        if (auto* lasso = dynamic_cast<SelLassoToolMode*>(currentTool()))
            lasso->setMagnetic(command == 10);
        return;
    case 11:
        Pic90LeftItemClick(this);
        return;
    case 12:
        Pic90RightItemClick(this);
        return;
    case 13:
        Pic180ItemClick(this);
        return;
    case 14:
        PicRotateItemClick(this);
        return;
    case 15:
        PicFlipHorzItemClick(this);
        return;
    case 16:
        PicFlipVertItemClick(this);
        return;
    default:
        debugMessage(GString("[Tutor] Unkown tutor page control command: ") + GString().format("%d", command),
                     "Main", __LINE__);
    }
}

void TMainForm::tutorTrackBarCommand(int command, int value)
{
    // The command is the index into this table, so the order is part of the interface and new
    // entries belong at the end. Command 0 with value 40 sets LowRed, LowGreen and LowBlue to 40;
    // command 6 sets Radius alone.
    static const std::initializer_list<const char*> kParams[] = {
        {"LowRed", "LowGreen", "LowBlue"},
        {"MedRed", "MedGreen", "MedBlue"},
        {"HighRed", "HighGreen", "HighBlue"},
        {"Red"}, {"Green"}, {"Blue"}, {"Radius"}, {"Threshold"}, {"PaperRelief"}, {"BrushDensity"},
        {"MinSize"}, {"MaxSize"}, {"MinOrient"}, {"MaxOrient"}, {"ColorHVar"}, {"ColorSVar"}, {"ColorBVar"},
        {"Distance"}, {"Direction"}, {"Inclination"}, {"EnvLight"}, {"Depth"}, {"Glanz"}, {"Smooth"}, {"Metal"},
    };
    if (command < 0 || command >= int(sizeof kParams / sizeof kParams[0]))
        return;
    setEffectInts(currentEffect(*this), kParams[command], value);
}

int TMainForm::tutorPageOfNumber(int number)
{
    // Numbers 2 to 20 of the start command; every other number has no page.
    static const int kPages[] = {7, 8, 6, 11, 12, 9, 5, 1, 4, 3, 2, 10, 13, 14, 15, 16, 17, 18, 19};
    // The table starts at number 2: number 2 gives page 7, number 9 gives kPages[7], which is page
    // 1, and number 20 gives page 19. Page 0 means no page.
    return number >= 2 && number <= 20 ? kPages[number - 2] : 0;
}

bool TMainForm::startTutorByNumber(int number)
{
    // Number 1 opens the overview. Its page is 0, so openTutor then only makes sure that the menu
    // session runs.
    if (number == 1 && tutor && tutor->overview())
        tutor->overview()->open();
    return openTutor(tutorPageOfNumber(number));
}

// Ensures the tutor menu session exists, then starts the page on the active picture. Without a
// picture or with page 0, the result only tells whether the menu session is in place.
bool TMainForm::openTutor(int page)
{
    GH::SessionSrv& sessions = GH::SessionSrv::current();
    bool result = true;
    if (!sessions.hasSession(GH::kSessionTutorMenu)) {
        auto* session = new GH::TutorMenuSession();
        // A session that push accepts belongs to the session service; a refused one is deleted
        // here. The member is set only on success, because closeTutor uses it to name the session
        // to remove.
        result = sessions.push(session);
        if (result)
            tutorMenuSession = session;
        else
            delete session;
    }
    GH::Picture* picture = getActivePicture();
    if (!result || !picture || page == 0)
        return result;
    return picture->beginModalSession(new GH::TutorPageModalSession(picture, page, tutor));
}

bool TMainForm::closeTutor()
{
    GH::SessionSrv& sessions = GH::SessionSrv::current();
    if (!sessions.hasSession(GH::kSessionTutorMenu) || !tutorMenuSession)
        return false;
    GH::Session* session = tutorMenuSession;
    // Cleared before the removal, so the member never points at a session that is gone.
    tutorMenuSession = nullptr;
    return sessions.remove(session);
}

void TMainForm::endTutorPage(bool apply)
{
    GH::Picture* picture = getActivePicture();
    // Without this check the loop below would end unrelated sessions on a picture that has no
    // tutor page.
    if (!picture || !picture->findModalSession(GH::kSessionTutorPage))
        return;
    // Sessions above the tutor page are ended first, from the current one down, and those below it
    // stay.
    while (GH::ModalSession* session = picture->currentModalSession()) {
        // The type is read beforehand because the session may no longer exist after
        // endModalSession.
        const GH::SessionType type = session->typeId();
        // Ends with 1 to apply and 2 otherwise. A session that refuses to end stops the loop,
        // which would else meet the same session forever.
        if (!picture->endModalSession(apply ? 1 : 2) || type == GH::kSessionTutorPage)
            return;
    }
}
