// Windows: the system's text recognizer (Windows.Media.Ocr) in the multithreaded apartment.
// MinGW-w64 declares no Windows.Media.Ocr or Windows.Graphics.Imaging types, so the few
// interfaces used here are declared below from their published IIDs and method order; every
// call is checked by its HRESULT and an error reads as no engine or no further lines.
#include "TextRecognitionEngine.h"

#include <windows.h>
#include <inspectable.h>
#include <roapi.h>
#include <winstring.h>

#include <atomic>
#include <cstring>

namespace lv1screen
{
    namespace winrt
    {
        // Windows.Foundation.AsyncStatus
        enum AsyncStatus : int { asyncStarted = 0, asyncCompleted = 1, asyncCanceled = 2, asyncError = 3 };

        // Windows.Graphics.Imaging.BitmapPixelFormat.Bgra8 and BitmapAlphaMode.Premultiplied
        constexpr int pixelFormatBgra8 = 87;
        constexpr int alphaModePremultiplied = 0;

        // Calls go through the vtable by position, so the methods not called here must stay
        // declared. The three of IUnknown and three of IInspectable come first, then get_Words;
        // without it, get_Text would call the wrong slot.
        struct IOcrLine : IInspectable
        {
            virtual HRESULT STDMETHODCALLTYPE get_Words (IInspectable** words) = 0;
            virtual HRESULT STDMETHODCALLTYPE get_Text (HSTRING* text) = 0;
        };

        // IVectorView<OcrLine>
        struct IOcrLineView : IInspectable
        {
            // Hands the caller a reference to the line, which the reading loop gives back through
            // a Ref.
            virtual HRESULT STDMETHODCALLTYPE GetAt (UINT32 index, IOcrLine** line) = 0;
            virtual HRESULT STDMETHODCALLTYPE get_Size (UINT32* size) = 0;
            virtual HRESULT STDMETHODCALLTYPE IndexOf (IOcrLine* line, UINT32* index, boolean* found) = 0;
            virtual HRESULT STDMETHODCALLTYPE GetMany (UINT32 start, UINT32 capacity, IOcrLine** lines, UINT32* count) = 0;
        };

        struct IOcrResult : IInspectable
        {
            virtual HRESULT STDMETHODCALLTYPE get_Lines (IOcrLineView** lines) = 0;
            virtual HRESULT STDMETHODCALLTYPE get_TextAngle (IInspectable** angle) = 0;
            virtual HRESULT STDMETHODCALLTYPE get_Text (HSTRING* text) = 0;
        };

        // Declared ahead because the handler's Invoke takes the operation and the operation's
        // put_Completed takes the handler.
        struct IRecognizeOperation;

        // AsyncOperationCompletedHandler<OcrResult>
        struct IRecognizeCompletedHandler : IUnknown
        {
            virtual HRESULT STDMETHODCALLTYPE Invoke (IRecognizeOperation* operation, AsyncStatus status) = 0;
        };

        // IAsyncOperation<OcrResult>
        struct IRecognizeOperation : IInspectable
        {
            virtual HRESULT STDMETHODCALLTYPE put_Completed (IRecognizeCompletedHandler* handler) = 0;
            virtual HRESULT STDMETHODCALLTYPE get_Completed (IRecognizeCompletedHandler** handler) = 0;
            virtual HRESULT STDMETHODCALLTYPE GetResults (IOcrResult** result) = 0;
        };

        // The same operation object seen through another interface, reached by QueryInterface. It
        // is where waitForCompletion reads the status.
        struct IAsyncInfo : IInspectable
        {
            virtual HRESULT STDMETHODCALLTYPE get_Id (UINT32* id) = 0;
            virtual HRESULT STDMETHODCALLTYPE get_Status (AsyncStatus* status) = 0;
            virtual HRESULT STDMETHODCALLTYPE get_ErrorCode (HRESULT* error) = 0;
            virtual HRESULT STDMETHODCALLTYPE Cancel() = 0;
            virtual HRESULT STDMETHODCALLTYPE Close() = 0;
        };

        struct IOcrEngine : IInspectable
        {
            virtual HRESULT STDMETHODCALLTYPE RecognizeAsync (IInspectable* bitmap, IRecognizeOperation** operation) = 0;
            virtual HRESULT STDMETHODCALLTYPE get_RecognizerLanguage (IInspectable** language) = 0;
        };

        struct IOcrEngineStatics : IInspectable
        {
            virtual HRESULT STDMETHODCALLTYPE get_MaxImageDimension (UINT32* dimension) = 0;
            virtual HRESULT STDMETHODCALLTYPE get_AvailableRecognizerLanguages (IInspectable** languages) = 0;
            virtual HRESULT STDMETHODCALLTYPE IsLanguageSupported (IInspectable* language, boolean* supported) = 0;
            virtual HRESULT STDMETHODCALLTYPE TryCreateFromLanguage (IInspectable* language, IOcrEngine** engine) = 0;
            // Can succeed and still leave the engine null, so callers must test both the HRESULT
            // and the pointer.
            virtual HRESULT STDMETHODCALLTYPE TryCreateFromUserProfileLanguages (IOcrEngine** engine) = 0;
        };

        struct ILanguageFactory : IInspectable
        {
            virtual HRESULT STDMETHODCALLTYPE CreateLanguage (HSTRING tag, IInspectable** language) = 0;
        };

        struct IBuffer : IInspectable
        {
            virtual HRESULT STDMETHODCALLTYPE get_Capacity (UINT32* capacity) = 0;
            virtual HRESULT STDMETHODCALLTYPE get_Length (UINT32* length) = 0;
            virtual HRESULT STDMETHODCALLTYPE put_Length (UINT32 length) = 0;
        };

        struct IBufferFactory : IInspectable
        {
            virtual HRESULT STDMETHODCALLTYPE Create (UINT32 capacity, IBuffer** buffer) = 0;
        };

        // Windows::Storage::Streams::IBufferByteAccess (a plain COM interface)
        struct IBufferByteAccess : IUnknown
        {
            // The pointer given out belongs to the buffer object and is good only while that
            // object is held.
            virtual HRESULT STDMETHODCALLTYPE Buffer (BYTE** bytes) = 0;
        };

        // Only CopyFromBuffer is called, yet the eleven methods before it have to stay, in this
        // order, to keep it in its slot.
        struct ISoftwareBitmap : IInspectable
        {
            virtual HRESULT STDMETHODCALLTYPE get_BitmapPixelFormat (int* format) = 0;
            virtual HRESULT STDMETHODCALLTYPE get_BitmapAlphaMode (int* mode) = 0;
            virtual HRESULT STDMETHODCALLTYPE get_PixelWidth (INT32* width) = 0;
            virtual HRESULT STDMETHODCALLTYPE get_PixelHeight (INT32* height) = 0;
            virtual HRESULT STDMETHODCALLTYPE get_IsReadOnly (boolean* readOnly) = 0;
            virtual HRESULT STDMETHODCALLTYPE put_DpiX (DOUBLE dpi) = 0;
            virtual HRESULT STDMETHODCALLTYPE get_DpiX (DOUBLE* dpi) = 0;
            virtual HRESULT STDMETHODCALLTYPE put_DpiY (DOUBLE dpi) = 0;
            virtual HRESULT STDMETHODCALLTYPE get_DpiY (DOUBLE* dpi) = 0;
            virtual HRESULT STDMETHODCALLTYPE LockBuffer (int mode, IInspectable** buffer) = 0;
            virtual HRESULT STDMETHODCALLTYPE CopyTo (ISoftwareBitmap* target) = 0;
            virtual HRESULT STDMETHODCALLTYPE CopyFromBuffer (IBuffer* buffer) = 0;
            virtual HRESULT STDMETHODCALLTYPE CopyToBuffer (IBuffer* buffer) = 0;
            virtual HRESULT STDMETHODCALLTYPE GetReadOnlyView (ISoftwareBitmap** view) = 0;
        };

        struct ISoftwareBitmapFactory : IInspectable
        {
            virtual HRESULT STDMETHODCALLTYPE Create (int format, INT32 width, INT32 height, ISoftwareBitmap** bitmap) = 0;
            virtual HRESULT STDMETHODCALLTYPE CreateWithAlpha (int format, INT32 width, INT32 height, int alpha, ISoftwareBitmap** bitmap) = 0;
        };

        const IID iidOcrEngineStatics         = { 0x5bffa85a, 0x3384, 0x3540, { 0x99, 0x40, 0x69, 0x91, 0x20, 0xd4, 0x28, 0xa8 } };
        const IID iidLanguageFactory          = { 0x9b0252ac, 0x0c27, 0x44f8, { 0xb7, 0x92, 0x97, 0x93, 0xfb, 0x66, 0xc6, 0x3e } };
        const IID iidBufferFactory            = { 0x71af914d, 0xc10f, 0x484b, { 0xbc, 0x50, 0x14, 0xbc, 0x62, 0x3b, 0x3a, 0x27 } };
        const IID iidBufferByteAccess         = { 0x905a0fef, 0xbc53, 0x11df, { 0x8c, 0x49, 0x00, 0x1e, 0x4f, 0xc6, 0x86, 0xda } };
        const IID iidSoftwareBitmapFactory    = { 0xc99feb69, 0x2d62, 0x4d47, { 0xa6, 0xb3, 0x4f, 0xdb, 0x6a, 0x07, 0xfd, 0xf8 } };
        const IID iidAsyncInfo                = { 0x00000036, 0x0000, 0x0000, { 0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46 } };
        const IID iidAgileObject              = { 0x94ea2b94, 0xe9cc, 0x49e0, { 0xc0, 0xff, 0xee, 0x64, 0xca, 0x8f, 0x5b, 0x90 } };
        // The parameterised interface's IID, derived by the runtime's rule from
        // AsyncOperationCompletedHandler`1 and OcrResult's signature.
        const IID iidRecognizeCompletedHandler = { 0x989c1371, 0x444a, 0x5e7e, { 0xb1, 0x97, 0x9e, 0xaa, 0xf9, 0xd2, 0x82, 0x9a } };

        // Owns one reference.
        template <typename T>
        struct Ref
        {
            Ref() = default;
            ~Ref() { reset(); }
            // Not copyable, because two holders of the same counted reference would both release
            // it.
            Ref (const Ref&) = delete;
            Ref& operator= (const Ref&) = delete;

            void reset()        { if (p != nullptr) { p->Release(); p = nullptr; } }
            // Lets go of the old pointer before the callee writes a new one, so a Ref can be
            // filled again without leaking. This also means that asking for the address empties
            // the Ref, even if the call then fails.
            T** out()           { reset(); return &p; }
            void** outVoid()    { return reinterpret_cast<void**> (out()); }
            T* operator->() const { return p; }
            explicit operator bool() const { return p != nullptr; }
            // Gives the reference to the caller without calling Release. The caller must release
            // it later, as Engine's destructor does for the pointers it is given.
            T* release()        { auto* q = p; p = nullptr; return q; }

            T* p = nullptr;
        };

        // Owns one runtime string for the length of a call. The value is null when the string
        // could not be made, and users test for that before passing it on.
        struct HString
        {
            explicit HString (const wchar_t* text)
            {
                if (FAILED (WindowsCreateString (text, (UINT32) std::wcslen (text), &value)))
                    value = nullptr;
            }
            ~HString() { if (value != nullptr) WindowsDeleteString (value); }
            HString (const HString&) = delete;
            HString& operator= (const HString&) = delete;
            HSTRING value = nullptr;
        };

        // Fetches the factory of a runtime class as the interface named by iid, which must be the
        // IID of T because the pointer is stored without a further check. It needs a thread with
        // COM set up, which is why createOcr initialises the apartment first. A success code with
        // a null pointer still counts as failure.
        template <typename T>
        bool activationFactory (const wchar_t* className, const IID& iid, Ref<T>& factory)
        {
            HString name (className);
            return name.value != nullptr
                && SUCCEEDED (RoGetActivationFactory (name.value, iid, factory.outVoid()))
                && factory;
        }

        // Signals an event when the recognition has finished, however it finished.
        class CompletionEvent final : public IRecognizeCompletedHandler
        {
        public:
            // A manual-reset event that starts unset: once signalled it stays so, and a completion
            // that arrives before the wait begins is not lost. The handle is null if the event
            // could not be made; waitForCompletion checks that before registering the handler.
            CompletionEvent() : done (CreateEventW (nullptr, TRUE, FALSE, nullptr)) {}
            ~CompletionEvent() { if (done != nullptr) CloseHandle (done); }

            HRESULT STDMETHODCALLTYPE QueryInterface (REFIID iid, void** object) override
            {
                if (object == nullptr)
                    return E_POINTER;

                // Answering to the agile interface tells COM that the handler may be called
                // directly from any apartment, without a proxy.
                if (IsEqualIID (iid, IID_IUnknown) || IsEqualIID (iid, iidRecognizeCompletedHandler)
                     || IsEqualIID (iid, iidAgileObject))
                {
                    *object = static_cast<IRecognizeCompletedHandler*> (this);
                    // The pointer handed out carries its own reference, which the asker must
                    // release.
                    AddRef();
                    return S_OK;
                }

                *object = nullptr;
                return E_NOINTERFACE;
            }

            ULONG STDMETHODCALLTYPE AddRef() override  { return ++references; }

            ULONG STDMETHODCALLTYPE Release() override
            {
                // The result of the atomic decrement is kept in a local: just one thread can see
                // it reach zero, and it can still be returned after the object is gone.
                const auto left = --references;
                if (left == 0)
                    delete this;
                return left;
            }

            HRESULT STDMETHODCALLTYPE Invoke (IRecognizeOperation*, AsyncStatus) override
            {
                // Only wakes the waiter and ignores the status passed in; the waiter reads the
                // outcome from IAsyncInfo, so success, cancellation and error share this one path.
                SetEvent (done);
                return S_OK;
            }

            HANDLE done;

        private:
            // Starts at one for the code that creates the handler, which gives that reference up
            // at the end of waitForCompletion.
            std::atomic<ULONG> references { 1 };
        };

        // Blocks until the operation has left the Started state; false when it did not complete.
        bool waitForCompletion (IRecognizeOperation& operation)
        {
            // Asked for before the handler is made, so that this early return has nothing to clean
            // up.
            Ref<IAsyncInfo> info;
            if (FAILED (operation.QueryInterface (iidAsyncInfo, info.outVoid())) || ! info)
                return false;

            // Made on the heap and counted, because the operation takes its own reference and may
            // hold the handler after this function has returned.
            auto* handler = new CompletionEvent();
            // False when there is no event or the handler was refused; the loop below then polls
            // instead of waiting for a signal that would not come.
            const bool notified = handler->done != nullptr && SUCCEEDED (operation.put_Completed (handler));

            AsyncStatus status = asyncStarted;
            for (;;)
            {
                // The status is read before any wait, so an operation that has already finished
                // returns at once. A failed read is turned into the error status, which ends the
                // loop and makes the function return false.
                if (FAILED (info->get_Status (&status)))
                {
                    status = asyncError;
                    break;
                }
                if (status != asyncStarted)
                    break;

                // After either kind of pause the status is read again, since the event says only
                // that something happened. Without a handler, the sleep of about a millisecond
                // keeps the polling from taking a whole core.
                if (notified)
                    WaitForSingleObject (handler->done, INFINITE);
                else
                    Sleep (1);
            }

            // Drops only the creator's reference. If the operation still holds one, the handler
            // lives until that is released too.
            handler->Release();
            return status == asyncCompleted;
        }
    }

    using namespace winrt;

    // Holds one reference through each pointer that is not null. The recognizer is set by
    // createOcr and the two factories by readBitmap, which keeps them for later calls.
    struct Ocr::Engine
    {
        ~Engine()
        {
            if (engine != nullptr) engine->Release();
            if (bitmaps != nullptr) bitmaps->Release();
            if (buffers != nullptr) buffers->Release();
        }

        IOcrEngine* engine = nullptr;
        ISoftwareBitmapFactory* bitmaps = nullptr;   // made on first use
        IBufferFactory* buffers = nullptr;
    };

    Ocr::Ocr() = default;
    // Defined here rather than in the header, because destroying the unique_ptr needs the complete
    // Engine type, which the header only declares.
    Ocr::~Ocr() = default;

    // Gets the recognizer's statics, tries the languages of the user's profile, and falls back to
    // English when they give no engine. Each early return hands back a holder without an engine,
    // which recogniseLines answers with no lines.
    std::unique_ptr<Ocr> createOcr()
    {
        auto holder = std::make_unique<Ocr>();

        // A thread already in another apartment stays there; the recognizer is agile.
        CoInitializeEx (nullptr, COINIT_MULTITHREADED);

        Ref<IOcrEngineStatics> statics;
        if (! activationFactory (L"Windows.Media.Ocr.OcrEngine", iidOcrEngineStatics, statics))
            return holder;

        Ref<IOcrEngine> engine;
        // A failing HRESULT gives up here; success with a null engine goes on to the English
        // fallback.
        if (FAILED (statics->TryCreateFromUserProfileLanguages (engine.out())))
            return holder;

        if (! engine)
        {
            Ref<ILanguageFactory> languages;
            Ref<IInspectable> english;
            HString tag (L"en-US");

            // The order matters, as each step uses what the one before it made: the tag, the
            // factory, the language object, then the engine. The first failure skips the rest.
            if (tag.value == nullptr
                 || ! activationFactory (L"Windows.Globalization.Language", iidLanguageFactory, languages)
                 || FAILED (languages->CreateLanguage (tag.value, english.out())) || ! english
                 || FAILED (statics->TryCreateFromLanguage (english.p, engine.out())))
                return holder;
        }

        // Tested again because the fallback may also report success without giving an engine.
        if (engine)
        {
            // The Engine is made before the reference is released to it, so if the allocation
            // throws, the Ref still owns the recognizer and frees it.
            holder->engine = std::make_unique<Ocr::Engine>();
            holder->engine->engine = engine.release();
        }

        return holder;
    }
}

namespace lv1screen::native
{
    void forgetReadings (Ocr::Engine&)
    {
    }

    // Copies the pixels into a runtime buffer, makes a bitmap from that, starts the recognition,
    // waits for it and appends the lines. A failure at any step returns with whatever lines were
    // added so far.
    void readBitmap (Ocr::Engine& engine, const std::vector<std::uint8_t>& bgra,
                     int width, int height, std::vector<std::wstring>& lines)
    {
        // Bytes at four per pixel: a region of 120 x 30 arrives enlarged to 360 x 90 and needs
        // 129600.
        const auto size = (UINT32) ((size_t) width * (size_t) height * 4);
        if (engine.engine == nullptr || width <= 0 || height <= 0 || bgra.size() < size)
            return;

        // Fetched once and kept in the engine. On failure the pointer stays null, so the next
        // reading tries again.
        if (engine.bitmaps == nullptr)
        {
            Ref<ISoftwareBitmapFactory> f;
            if (! activationFactory (L"Windows.Graphics.Imaging.SoftwareBitmap", iidSoftwareBitmapFactory, f))
                return;
            engine.bitmaps = f.release();
        }

        if (engine.buffers == nullptr)
        {
            Ref<IBufferFactory> f;
            if (! activationFactory (L"Windows.Storage.Streams.Buffer", iidBufferFactory, f))
                return;
            engine.buffers = f.release();
        }

        Ref<IBuffer> buffer;
        Ref<IBufferByteAccess> access;
        BYTE* bytes = nullptr;

        // A new buffer has the capacity asked for but a length of zero, so the length has to be
        // set before the bitmap is filled from it.
        if (FAILED (engine.buffers->Create (size, buffer.out())) || ! buffer
             || FAILED (buffer->put_Length (size))
             || FAILED (buffer->QueryInterface (iidBufferByteAccess, access.outVoid())) || ! access
             || FAILED (access->Buffer (&bytes)) || bytes == nullptr)
            return;

        // One block copy is enough because the rows follow each other without padding on both
        // sides.
        std::memcpy (bytes, bgra.data(), size);

        Ref<ISoftwareBitmap> bitmap;
        // Premultiplied alpha changes nothing here, since enlargeThreeTimes gives every pixel an
        // alpha of 255.
        if (FAILED (engine.bitmaps->CreateWithAlpha (pixelFormatBgra8, width, height, alphaModePremultiplied, bitmap.out()))
             || ! bitmap
             || FAILED (bitmap->CopyFromBuffer (buffer.p)))
            return;

        Ref<IRecognizeOperation> operation;
        // The results may be asked for only once the operation has completed, so the wait comes
        // before GetResults, and a cancelled or failed recognition adds no lines.
        if (FAILED (engine.engine->RecognizeAsync (bitmap.p, operation.out())) || ! operation
             || ! waitForCompletion (*operation.p))
            return;

        Ref<IOcrResult> result;
        Ref<IOcrLineView> view;
        UINT32 count = 0;

        if (FAILED (operation->GetResults (result.out())) || ! result
             || FAILED (result->get_Lines (view.out())) || ! view
             || FAILED (view->get_Size (&count)))
            return;

        for (UINT32 i = 0; i < count; ++i)
        {
            // Declared inside the loop so that each line object is released before the next is
            // fetched.
            Ref<IOcrLine> line;
            HSTRING text = nullptr;

            if (FAILED (view->GetAt (i, line.out())) || ! line || FAILED (line->get_Text (&text)))
                return;

            UINT32 length = 0;
            // The raw pointer belongs to the string, so the text is copied out before the string
            // is deleted. The length comes from the runtime rather than from a search for the
            // terminator, and a line without text is still added, as an empty string.
            const wchar_t* raw = WindowsGetStringRawBuffer (text, &length);
            lines.emplace_back (raw != nullptr ? std::wstring (raw, length) : std::wstring());

            // get_Text passes ownership of the string to the caller, so it is deleted here on
            // every turn.
            if (text != nullptr)
                WindowsDeleteString (text);
        }
    }
}
