ardour { ["type"] = "dsp", name = "TWNDL test click", category = "Utility", license = "MIT",
         description = "A click on every channel every two seconds, the first at once." }

function dsp_ioconfig () return { { audio_in = -1, audio_out = -1 } } end

local period, position = 96000, 0

function dsp_init (rate) period = 2 * rate end

function dsp_run (ins, outs, n_samples)
  for c = 1, #outs do
    ARDOUR.DSP.memset (outs[c], 0, n_samples)
  end
  local at = (period - position) % period
  if at < n_samples then
    for c = 1, #outs do outs[c]:array ()[at + 1] = 1.0 end
  end
  position = (position + n_samples) % period
end
