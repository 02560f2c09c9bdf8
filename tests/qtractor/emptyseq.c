/* Preloaded into qtractor on machines without an ALSA sequencer (no /dev/snd/seq): qtractor will not start its
   engine without one, though this test needs no MIDI at all. Every call that takes a sequencer handle is answered
   here by an empty sequencer: no other clients, no ports to find, no events ever. The small info structures qtractor
   allocates and reads through libasound's own accessors stay libasound's. */
#include <errno.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

typedef struct emptyseq
{
    int wake[2]; /* a pipe nobody writes: the descriptor qtractor's MIDI thread polls */
    int ports;
} emptyseq;

/* libasound's own setters, found in the process qtractor already links it into. */
void snd_seq_queue_tempo_set_skew (void* tempo, unsigned int skew);
void snd_seq_queue_tempo_set_skew_base (void* tempo, unsigned int base);

int snd_seq_open (void** handle, const char* name, int streams, int mode)
{
    (void) name, (void) streams, (void) mode;
    emptyseq* seq = calloc (1, sizeof *seq);
    if (seq == NULL)
        return -ENOMEM;
    if (pipe (seq->wake) != 0)
    {
        free (seq);
        return -errno;
    }
    *handle = seq;
    return 0;
}

int snd_seq_close (void* handle)
{
    emptyseq* seq = handle;
    if (seq != NULL)
    {
        close (seq->wake[0]);
        close (seq->wake[1]);
        free (seq);
    }
    return 0;
}

int snd_seq_poll_descriptors_count (void* handle, short events) { (void) handle, (void) events; return 1; }

int snd_seq_poll_descriptors (void* handle, struct pollfd* fds, unsigned int space, short events)
{
    emptyseq* seq = handle;
    if (space < 1)
        return 0;
    fds[0].fd = seq->wake[0];
    fds[0].events = events != 0 ? events : POLLIN;
    fds[0].revents = 0;
    return 1;
}

int snd_seq_create_simple_port (void* handle, const char* name, unsigned int caps, unsigned int type)
{
    (void) name, (void) caps, (void) type;
    return ((emptyseq*) handle)->ports++;
}

/* A tempo that reads back as the queue running at its nominal speed. */
int snd_seq_get_queue_tempo (void* handle, int queue, void* tempo)
{
    (void) handle, (void) queue;
    snd_seq_queue_tempo_set_skew (tempo, 0x10000);
    snd_seq_queue_tempo_set_skew_base (tempo, 0x10000);
    return 0;
}

/* Nothing ever arrives, and no other client or port exists. */
int snd_seq_event_input (void* handle, void** event) { (void) handle; *event = NULL; return -EAGAIN; }
int snd_seq_event_input_pending (void* handle, int fetch) { (void) handle, (void) fetch; return 0; }
int snd_seq_get_any_client_info (void* handle, int client, void* info)
{
    (void) handle, (void) client, (void) info;
    return -ENOENT;
}
int snd_seq_get_any_port_info (void* handle, int client, int port, void* info)
{
    (void) handle, (void) client, (void) port, (void) info;
    return -ENOENT;
}
int snd_seq_query_next_client (void* handle, void* info) { (void) handle, (void) info; return -ENOENT; }
int snd_seq_query_next_port (void* handle, void* info) { (void) handle, (void) info; return -ENOENT; }
int snd_seq_query_port_subscribers (void* handle, void* query) { (void) handle, (void) query; return -ENOENT; }

/* The rest succeed and do nothing. */
int snd_seq_client_id (void* handle) { (void) handle; return 128; }
int snd_seq_set_client_name (void* handle, const char* name) { (void) handle, (void) name; return 0; }
int snd_seq_alloc_queue (void* handle) { (void) handle; return 0; }
int snd_seq_free_queue (void* handle, int queue) { (void) handle, (void) queue; return 0; }
int snd_seq_control_queue (void* handle, int queue, int type, int value, void* event)
{
    (void) handle, (void) queue, (void) type, (void) value, (void) event;
    return 0;
}
int snd_seq_set_queue_tempo (void* handle, int queue, void* tempo)
{
    (void) handle, (void) queue, (void) tempo;
    return 0;
}
int snd_seq_set_queue_timer (void* handle, int queue, void* timer)
{
    (void) handle, (void) queue, (void) timer;
    return 0;
}
int snd_seq_get_queue_status (void* handle, int queue, void* status)
{
    (void) handle, (void) queue, (void) status;
    return 0;
}
int snd_seq_delete_simple_port (void* handle, int port) { (void) handle, (void) port; return 0; }
int snd_seq_get_port_info (void* handle, int port, void* info) { (void) handle, (void) port, (void) info; return 0; }
int snd_seq_set_port_info (void* handle, int port, void* info) { (void) handle, (void) port, (void) info; return 0; }
int snd_seq_subscribe_port (void* handle, void* sub) { (void) handle, (void) sub; return 0; }
int snd_seq_unsubscribe_port (void* handle, void* sub) { (void) handle, (void) sub; return 0; }
int snd_seq_event_output (void* handle, void* event) { (void) handle, (void) event; return 0; }
int snd_seq_event_output_direct (void* handle, void* event) { (void) handle, (void) event; return 0; }
int snd_seq_drain_output (void* handle) { (void) handle; return 0; }
int snd_seq_drop_input (void* handle) { (void) handle; return 0; }
int snd_seq_drop_output (void* handle) { (void) handle; return 0; }
int snd_seq_remove_events (void* handle, void* remove) { (void) handle, (void) remove; return 0; }
int snd_seq_free_event (void* event) { (void) event; return 0; }
