ardour { ["type"] = "dsp", name = "TWNDL test onsets", category = "Utility", license = "MIT",
         description = "Passes the sound on and notes, in shared memory, the sample counts where the first channel rises above 0.05 after a tenth of a second below it: [0] how many, then the counts; [63] the samples it has run." }

function dsp_ioconfig () return { { audio_in = -1, audio_out = -1 } } end

local count, quiet, holdoff = 0, 0, 4800

function dsp_init (rate)
  holdoff = math.floor (rate / 10)
  self:shmem ():allocate (64)
  self:shmem ():clear ()
end

function dsp_run (ins, outs, n_samples)
  for c = 1, #outs do
    if ins[c] ~= outs[c] then ARDOUR.DSP.copy_vector (outs[c], ins[c], n_samples) end
  end
  local shmem = self:shmem ()
  local data = ins[1]:array ()
  for i = 1, n_samples do
    local loud = math.abs (data[i]) > 0.05
    if loud and quiet >= holdoff then
      local n = shmem:atomic_get_int (0)
      if n < 62 then
        shmem:atomic_set_int (n + 1, count + i - 1)
        shmem:atomic_set_int (0, n + 1)
      end
    end
    quiet = loud and 0 or quiet + 1
  end
  count = count + n_samples
  shmem:atomic_set_int (63, count)
end
