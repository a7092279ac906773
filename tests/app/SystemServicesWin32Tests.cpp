// The Windows side of the settings folder and the language: the real shell folder and the
// real user locale of the process (under Wine, the locale comes from the environment the
// process started with, so CTest runs the locale cases once per locale).
#include <gtest/gtest.h>

#include "Language.h"
#include "Settings.h"
#include "native/SystemServices.h"
#include "support/TempHome.h"

#include <cstdlib>

namespace
{
    juce::File roamingFromEnvironment()
    {
        const char* value = std::getenv ("APPDATA");
        return value != nullptr ? juce::File (juce::String::fromUTF8 (value)) : juce::File();
    }

    struct WindowsSettingsFolderTests : ::testing::Test
    {
        testsupport::TempHome home;
    };

    struct WindowsLocaleTests : ::testing::Test
    {
        testsupport::TempHome home;
        ~WindowsLocaleTests() override { useEnglish = 0; }
    };
}

TEST_F (WindowsSettingsFolderTests, SettingsLiveInTembraUnderTheRoamingAppDataFolder)
{
    const auto roaming = roamingFromEnvironment();
    ASSERT_NE (roaming, juce::File());
    EXPECT_EQ (systemservices::userAppDataFolder(), roaming);

    EXPECT_FALSE (home.settingsFolder().exists());
    const auto f = getSettingsFile ("console.txt");
    EXPECT_EQ (f, roaming.getChildFile ("Tembra").getChildFile ("console.txt"));
    EXPECT_TRUE (f.getParentDirectory().isDirectory()) << "building a path makes the folder";
    EXPECT_TRUE (f.getFullPathName().substring (1, 3) == ":\\") << f.getFullPathName();
}

// TEMBRA_TEST_LOCALE_LANGUAGE names the ISO 639 language of the locale CTest started this
// process with; without it there is nothing to compare with.
TEST_F (WindowsLocaleTests, LocaleDecidesWhenTheLanguageFileDoesNot)
{
    const char* expectedName = std::getenv ("TEMBRA_TEST_LOCALE_LANGUAGE");
    if (expectedName == nullptr)
        GTEST_SKIP() << "run by CTest once per locale";

    juce::String name;
    ASSERT_TRUE (systemservices::userLanguageName (name));
    EXPECT_EQ (name, juce::String (expectedName));

    const int localeEnglish = juce::String (expectedName).startsWithIgnoreCase ("es") ? 0 : 1;

    struct Case { const char* file; int expected; };
    const Case cases[] = {
        { "en",      1 },
        { "en\r\n",  1 },
        { "  es  ",  0 },
        { "es\n",    0 },
        { "EN",      localeEnglish },
        { "English", localeEnglish },
        { "fr",      localeEnglish },
        { "",        localeEnglish },
        { nullptr,   localeEnglish },   // no file at all
    };

    for (const auto& c : cases)
    {
        const auto file = getLanguageFile();
        if (c.file != nullptr)
            file.replaceWithData (c.file, std::strlen (c.file));
        else
            file.deleteFile();

        useEnglish = 1 - c.expected;
        loadLanguage();
        EXPECT_EQ (useEnglish.load(), c.expected) << "file '" << (c.file ? c.file : "(none)") << "'";
    }

    EXPECT_FALSE (getLanguageFile().exists()) << "the locale answer is never written back";
}
