-- A session saved before the LV2 ports held numbers in their units (oldsession/: Ardour's own files, saved with
-- that build; its ports hold the knobs' 0..1). Reopened, it plays what it stored, its controls keep their numbers,
-- and a control set afterwards keeps the old meaning, as the session's automation would.
local rig = dofile (os.getenv ("TWNDL_ARDOUR_SCRIPTS") .. "/rig.lua")
local check, measure, repeats = rig.check, rig.measure, rig.repeats

AudioEngine:set_backend ("JACK", "", "")
assert (AudioEngine:start (false) == 0, "no JACK server")
local dir = os.getenv ("TWNDL_SESSION")
os.execute ("mkdir -p '" .. dir .. "' && cp -r '" .. os.getenv ("TWNDL_ARDOUR_SCRIPTS") .. "/oldsession/.' '" .. dir .. "'")
local s = load_session (dir, "oldports")
assert (s ~= nil, "the old session did not load")
local p, track = rig.intrack (s, "TWNDL")
local probe = rig.find (track, "TWNDL test onsets")
assert (p ~= nil and probe ~= nil, "the old session's processors are not there")
sleep (1)

-- Stored: time 0.25 (393.75 ms, 18900 samples), feedback 0, dry/wet 0.5, mod amount 0, lowpass 0 (off), mod
-- frequency 0.8; the rest at their defaults as they were then.
local stored = { ["Time (MS)"] = 0.25, ["Feedback"] = 0, ["Dry/Wet"] = 0.5, ["Mod Amount"] = 0, ["Lowpass"] = 0,
                 ["Mod Frequency"] = 0.8 }
rig.holds (p, stored, { ["Ping Post Feedback"] = 1, ["Over-Sampling"] = 1 }, "reopened")
local d = measure (s, probe)
check (repeats (d, 18900), "the plug-in plays the stored time: " .. table.concat (d, " "))

-- Time 0.5 in the old meaning: 20 ms + 5.98 s / 4 = 1515 ms, 72720 samples.
rig.controls (p)["Time (MS)"]:set_value (0.5, PBD.GroupControlDisposition.NoGroup)
rig.roll (s, 8)
d = measure (s, probe)
check (repeats (d, 72720), "a control set afterwards keeps the old meaning: " .. table.concat (d, " "))
rig.verdict ()
