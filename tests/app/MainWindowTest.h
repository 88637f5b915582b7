#pragma once
// The core over a scratch program folder and the main window shown over it,
// 1000 x 800 and started as the program starts it, for tests that open
// picture windows in its frame panel.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>

#include "Config.h"
#include "Core.h"
#include "CoreTestKit.h"
#include "MainForm.h"
#include "PicFrame.h"
#include "Picture.h"
#include "PictureFramePanel.h"
#include "PlatMessage.h"
#include "ScratchDir.h"
#include "SkinFormEnv.h"
#include "UpdateClient.h"
#include "VclApplication.h"

namespace coretest {

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_xdg.emplace("XDG_DATA_HOME", m_folder.path() + "xdg");
        theConfig = Config();
        m_core = coretest::startCore();
        m_env = skinFormEnv();
        skinFormEnv().formSkin = coreFormSkin;
        form = new TMainForm(Application);
        form->SetVisible(true);
        form->setWindowState(SkinForm::StateNormal);
        form->setBounds(0, 0, 1000, 800);
        form->Resize();
        if (!form->finishStartup())
            throw std::runtime_error("the default session was refused");
    }
    void TearDown() override
    {
        for (TPicFrame* frame : form->framePanel->frames())
            frame->getPicture()->setModified(false);
        EXPECT_TRUE(form->canClose());
        Application->ProcessMessages();
        delete form;
        Application->ProcessMessages();
        skinFormEnv() = m_env;
        delete theCore->updaterData;
        theCore->updaterData = nullptr;
        theCore = nullptr;
        m_core.reset();
        m_xdg.reset();
    }

    // A window over a new blank picture, or none when the window refuses it.
    TPicFrame* openPicture(int w, int h)
    {
        auto* picture = new GH::Picture(GSize(w, h));
        TPicFrame* frame = form->openPictureFrame(picture);
        if (!frame)
            delete picture;
        return frame;
    }

    ProgramFolder m_folder;
    plat::ScopedMessageRecorder m_messages;
    std::unique_ptr<Core> m_core;
    TMainForm* form = nullptr;
    SkinFormEnv m_env;
    std::optional<ghtest::ScopedEnv> m_xdg;
};

}  // namespace coretest
