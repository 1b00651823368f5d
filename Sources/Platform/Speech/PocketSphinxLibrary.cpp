#include "Platform/Speech/PocketSphinxLibrary.h"

#include <pocketsphinx.h>

LateLibrary &pocketSphinxLibrary()
{
    static LateLibrary library(QStringLiteral("PocketSphinx"),
        { QByteArrayLiteral("libpocketsphinx.so.3"), QByteArrayLiteral("libsphinxbase.so.3") });
    return library;
}

// The functions the program calls, forwarded to the loaded libraries; cmd_ln_init takes a list of
// arguments, which no forwarder can pass on, and is looked up where it is called. Hidden: the two
// libraries call each other, and must bind to one another, not to these.
#pragma GCC visibility push(hidden)

extern "C" int cmd_ln_free_r(cmd_ln_t *cmdln)
{
    FW_LATE_FORWARD(pocketSphinxLibrary(), cmd_ln_free_r, cmdln);
}

extern "C" arg_t const *ps_args(void)
{
    FW_LATE_FORWARD(pocketSphinxLibrary(), ps_args);
}

extern "C" ps_decoder_t *ps_init(cmd_ln_t *config)
{
    FW_LATE_FORWARD(pocketSphinxLibrary(), ps_init, config);
}

extern "C" int ps_free(ps_decoder_t *ps)
{
    FW_LATE_FORWARD(pocketSphinxLibrary(), ps_free, ps);
}

extern "C" int ps_start_utt(ps_decoder_t *ps)
{
    FW_LATE_FORWARD(pocketSphinxLibrary(), ps_start_utt, ps);
}

extern "C" int ps_end_utt(ps_decoder_t *ps)
{
    FW_LATE_FORWARD(pocketSphinxLibrary(), ps_end_utt, ps);
}

extern "C" int ps_process_raw(ps_decoder_t *ps, int16 const *data, size_t n_samples, int no_search, int full_utt)
{
    FW_LATE_FORWARD(pocketSphinxLibrary(), ps_process_raw, ps, data, n_samples, no_search, full_utt);
}

extern "C" uint8 ps_get_in_speech(ps_decoder_t *ps)
{
    FW_LATE_FORWARD(pocketSphinxLibrary(), ps_get_in_speech, ps);
}

extern "C" char const *ps_get_hyp(ps_decoder_t *ps, int32 *out_best_score)
{
    FW_LATE_FORWARD(pocketSphinxLibrary(), ps_get_hyp, ps, out_best_score);
}

#pragma GCC visibility pop
