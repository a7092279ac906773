/*
 * Checks how the interface language is chosen and how tr picks between its two texts. The choice
 * lives in one shared flag, useEnglish, which loadLanguage sets from the language file or, when
 * that holds no exact answer, from the locale. Each locale case stores or deletes the file, sets
 * the environment, turns the flag to the wrong value and only then loads. The fixture gives each
 * test its own home and resets the flag, so the tests do not depend on their order.
 */
#include <gtest/gtest.h>

#include "Language.h"
#include "Settings.h"
#include "support/TempHome.h"

namespace
{
   #if ! JUCE_WINDOWS
    // Sets the locale variables for one case and puts the old ones back afterwards.
    class ScopedLocale
    {
    public:
        // A null argument means that the variable is unset for the case, not that it is left as it
        // was.
        ScopedLocale (const char* lcAll, const char* lcMessages, const char* lang)
        {
            set ("LC_ALL", lcAll);
            set ("LC_MESSAGES", lcMessages);
            set ("LANG", lang);
        }

        ~ScopedLocale()
        {
            // A variable that did not exist before is removed again, not set to an empty text,
            // since the two are different states.
            for (auto& [name, value] : saved)
                if (value.has_value()) setenv (name, value->c_str(), 1); else unsetenv (name);
        }

    private:
        void set (const char* name, const char* value)
        {
            const char* old = std::getenv (name);
            // The old value is copied into a string at once, because the pointer from getenv may
            // become invalid when setenv changes the variable.
            saved.emplace_back (name, old != nullptr ? std::optional<std::string> (old) : std::nullopt);
            if (value != nullptr) setenv (name, value, 1); else unsetenv (name);
        }

        // Names are kept as bare pointers, which holds because the constructor passes string
        // literals only.
        std::vector<std::pair<const char*, std::optional<std::string>>> saved;
    };
   #endif

    struct LanguageTests : ::testing::Test
    {
        testsupport::TempHome home;
        // The flag outlives the fixture, so it goes back to Spanish for whichever test runs next.
        ~LanguageTests() override { useEnglish = 0; }

        void storeLanguageFile (const char* bytes)
        {
            // Written byte for byte, so a case controls the exact line ends and spaces in the
            // file.
            getLanguageFile().replaceWithData (bytes, std::strlen (bytes));
        }
    };
}

TEST_F (LanguageTests, TrPicksByTheFlagAtTheMomentOfTheCall)
{
    useEnglish = 0;
    EXPECT_EQ (tr ("Hola", "Hello"), "Hola");
    // Kept across the change of the flag: a text already fetched stays Spanish, and only later
    // calls return English.
    const auto spanish = tr ("Canal", "Channel");
    useEnglish = 1;
    EXPECT_EQ (tr ("Hola", "Hello"), "Hello");
    EXPECT_EQ (spanish, "Canal");
    EXPECT_EQ (tr ("Hola", nullptr), juce::String());
    useEnglish = 0;
    EXPECT_EQ (tr (nullptr, "Hello"), juce::String());
    EXPECT_EQ (tr ("conexi\xc3\xb3n", "connection"), juce::String::fromUTF8 ("conexi\xc3\xb3n"));
    useEnglish = 2;   // only 1 means English
    EXPECT_EQ (tr ("Hola", "Hello"), "Hola");
}

#if ! JUCE_WINDOWS
// The locale comes from the process environment here; on Windows a process keeps the locale it
// started with, so those cases live in LanguageWin32Tests.cpp, run once per locale.
TEST_F (LanguageTests, LanguageFileDecidesWhenItHoldsExactlyEsOrEn)
{
    struct Case { const char* file; const char* lang; int expected; };
    // The file is set against the opposite locale where it should win: "en" with a Spanish locale
    // gives 1. "EN" with the same locale gives 0, so the file's case matters, while the locale
    // "ES" is still taken as Spanish. A locale that is neither, such as de_DE, gives English.
    const Case cases[] = {
        { "en",        "es_ES.UTF-8", 1 },
        { "en\r\n",    "es_ES.UTF-8", 1 },
        { "  es  ",    "en_US.UTF-8", 0 },
        { "es\n",      "en_US.UTF-8", 0 },
        // Anything else falls back to the locale.
        { "EN",        "es_ES.UTF-8", 0 },
        { "English",   "es_ES.UTF-8", 0 },
        { "",          "es_MX.UTF-8", 0 },
        { "",          "ES",          0 },
        { "",          "en_GB.UTF-8", 1 },
        { "",          "de_DE.UTF-8", 1 },
        { "",          "pt_BR",       1 },
        { "fr",        "es@euro",     0 },
    };

    for (const auto& c : cases)
    {
        storeLanguageFile (c.file);
        // LC_ALL and LC_MESSAGES are unset because either would override the LANG under test.
        ScopedLocale locale (nullptr, nullptr, c.lang);
        // Starts from the wrong answer, so a loadLanguage that left the flag alone would fail
        // every case.
        useEnglish = 1 - c.expected;
        loadLanguage();
        EXPECT_EQ (useEnglish.load(), c.expected) << "file '" << c.file << "', LANG " << c.lang;
    }
}

TEST_F (LanguageTests, LocaleVariablesAreReadInGlibcOrder)
{
    struct Case { const char* lcAll; const char* lcMessages; const char* lang; int expected; };
    // LC_ALL comes before LC_MESSAGES, and that before LANG; an empty value is passed over. In the
    // second row the empty LC_ALL leaves es_AR to decide against en_US, which gives 0. "C" is a
    // real value, so it hides the Spanish LANG and gives 1.
    const Case cases[] = {
        { "es_ES.UTF-8", "en_US.UTF-8", "en_US.UTF-8", 0 },
        { "",            "es_AR.UTF-8", "en_US.UTF-8", 0 },
        { nullptr,       nullptr,       "es_CL",       0 },
        { nullptr,       "en_US",       "es_ES",       1 },
        // A failed query (no locale, C or POSIX) gives English.
        { nullptr,       nullptr,       nullptr,       1 },
        { "C",           nullptr,       "es_ES",       1 },
        { nullptr,       nullptr,       "POSIX",       1 },
        { nullptr,       nullptr,       "C.UTF-8",     1 },
    };

    // A stored answer would win over the locale, so there must be no file.
    getLanguageFile().deleteFile();

    for (const auto& c : cases)
    {
        ScopedLocale locale (c.lcAll, c.lcMessages, c.lang);
        useEnglish = 1 - c.expected;
        loadLanguage();
        EXPECT_EQ (useEnglish.load(), c.expected)
            << (c.lcAll ? c.lcAll : "-") << " " << (c.lcMessages ? c.lcMessages : "-") << " " << (c.lang ? c.lang : "-");
    }

    EXPECT_FALSE (getLanguageFile().exists()) << "the locale answer is never written back";
}
#endif
