// The two command-line diagnostics: one reading of a saved picture or of the live screen, with
// everything the reading saw written into a plain report.
#include "Lv1SelectionWatcher.h"
#include "ImageFrame.h"
#include "Lv1Session.h"

#include <juce_graphics/juce_graphics.h>

#include <thread>

namespace
{
    juce::String resultLine (const Lv1SelectionWatcher::Detection& detection)
    {
        return "RESULTADO: canal " + juce::String (detection.channel) + " via '" + detection.method
             + "' texto '" + detection.text + "'\n";
    }

    // Writes the capture as an opaque PNG. A file in the way is replaced; anything else at that
    // path (a folder, say) is left alone and nothing is written. Failures are not reported.
    void writeCapture (const lv1screen::Frame& frame, const juce::File& file)
    {
        if (file == juce::File() || frame.width <= 0 || frame.height <= 0
            || frame.pixels.size() < (size_t) frame.width * (size_t) frame.height * 4)
            return;

        if (file.existsAsFile())
            file.deleteFile();

        // FileOutputStream appends to a file that is still there.
        if (file.exists())
            return;

        juce::Image image (juce::Image::RGB, frame.width, frame.height, false);
        {
            const juce::Image::BitmapData out (image, juce::Image::BitmapData::writeOnly);
            const auto* p = frame.pixels.data();

            for (int y = 0; y < frame.height; ++y)
                for (int x = 0; x < frame.width; ++x, p += 4)
                    out.setPixelColour (x, y, juce::Colour (p[2], p[1], p[0]));
        }

        juce::FileOutputStream stream (file, 16384);
        if (! stream.openedOk())
            return;

        juce::PNGImageFormat().writeImageToStream (image, stream);
    }
}

juce::String Lv1SelectionWatcher::runImageTest (const juce::File& imageFile, const std::vector<Candidate>& names)
{
    const auto cannotOpen = "No se pudo abrir la imagen " + imageFile.getFullPathName();

    // Tembra's own readers: a giant is refused by its header, a damaged file is an error.
    lv1screen::Frame frame;
    if (imageFile == juce::File() || ! lv1screen::frameFromFile (imageFile, frame))
        return cannotOpen;

    juce::String report;
    ImageTestJob job { &report, &frame, &names };
    std::thread worker (imageTestThread, &job);
    worker.join();
    return report;
}

void Lv1SelectionWatcher::imageTestThread (ImageTestJob* job)
{
    auto ocr = lv1screen::createOcr();
    if (! lv1screen::isOcrAvailable (*ocr))
    {
        *job->report = "OCR no disponible";
        return;
    }

    juce::String reading;
    const auto detection = detectChannel (*job->frame, *ocr, *job->names, reading);

    auto& report = *job->report;
    report << "Imagen " << job->frame->width << "x" << job->frame->height << "\n"
           << reading << resultLine (detection);
}

juce::String Lv1SelectionWatcher::runLiveTest (const juce::File& pngFile, const std::vector<Candidate>& names)
{
    juce::String report;
    LiveTestJob job { &report, &pngFile, &names };
    std::thread worker (liveTestThread, &job);
    worker.join();
    return report;
}

void Lv1SelectionWatcher::liveTestThread (LiveTestJob* job)
{
    auto& report = *job->report;

    lv1screen::Frame frame;
    int code = lv1screen::captureWindow (frame, 1);
    report << "segunda pantalla: " << code << "\n";

    if (code != lv1screen::captured)
        code = lv1screen::captureWindow (frame, 0);

    report << "captura: " << code << " (0=ok 1=sin ventana 2=minimizada 3=fallo) "
           << frame.width << "x" << frame.height << "\n";

    if (code != lv1screen::captured)
        return;

    writeCapture (frame, *job->pngFile);

    // A work folder of its own, private like the watcher's, so a diagnostic run beside the
    // program never overwrites the copy the watcher is reading.
    auto names = *job->names;
    const auto workFolder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("Tembra_LV1_test");
    std::vector<lv1session::ChannelName> rows;
    std::string error;

    if (lv1session::readChannelNames (lv1session::sessionFilePath(),
                                      workFolder.getFullPathName().toWideCharPointer(), rows, error))
    {
        for (const auto& row : rows)
            names.push_back ({ row.channel, juce::String::fromUTF8 (row.name.data(), (int) row.name.size()) });
    }

    report << "nombres de la sesion: " << (int) rows.size() << " "
           << juce::String::fromUTF8 (error.data(), (int) error.size()) << "\n";

    auto ocr = lv1screen::createOcr();
    juce::String reading;
    const auto detection = detectChannel (frame, *ocr, names, reading);
    report << reading << resultLine (detection);
}
