-- The LV2 build in Ardour: its controls hold the plug-in's values when it is inserted, after rolling, and after
-- the session is saved and reopened, and what a control is set to is what the plug-in plays (a click through it,
-- the repeat's distance from the dry click measured after it).
local rig = dofile (os.getenv ("TWNDL_ARDOUR_SCRIPTS") .. "/rig.lua")
local check, controls, measure, repeats, roll = rig.check, rig.controls, rig.measure, rig.repeats, rig.roll
local uri = "https://fernlight.audio/plugins/TWNDL"

-- The controls show numbers in their units. A knob time of 0.25 is 20 ms + 5.98 s / 16: 393.75 ms, 18900 samples
-- at 48 kHz; the lowpass at its top is off.
local set = { ["Time (MS)"] = 393.75, ["Feedback"] = 0, ["Dry/Wet"] = 50, ["Mod Amount"] = 0, ["Lowpass"] = 20000 }
local defaults = { ["Time (MS)"] = 632.352, ["Mod Amount"] = 15, ["Mod Frequency"] = 0.7225, ["Feedback"] = 50,
                   ["Ping Post Feedback"] = 1, ["Lowpass"] = 5371.59, ["Dry/Wet"] = 40, ["Over-Sampling"] = 1 }

AudioEngine:set_backend ("JACK", "", "")
assert (AudioEngine:start (false) == 0, "no JACK server")
local dir = os.getenv ("TWNDL_SESSION")
local s = create_session (dir, "params", 48000)
local track = s:new_audio_track (1, 2, nil, 1, "Audio", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
local click = ARDOUR.LuaAPI.new_luaproc (s, "TWNDL test click")
local p = ARDOUR.LuaAPI.new_plugin (s, uri, ARDOUR.PluginType.LV2, "")
local probe = ARDOUR.LuaAPI.new_luaproc (s, "TWNDL test onsets")
assert (not click:isnil () and not probe:isnil (), "the test's scripts are not on ARDOUR_DATA_PATH")
assert (not p:isnil (), "the LV2 build is not on LV2_PATH")
track:add_processor_by_index (click, 0, nil, true)
track:add_processor_by_index (p, 1, nil, true)
track:add_processor_by_index (probe, 2, nil, true)

rig.holds (p, {}, defaults, "inserted")
roll (s, 2)
rig.holds (p, {}, defaults, "after rolling")

local c = controls (p)
for label, v in pairs (set) do c[label]:set_value (v, PBD.GroupControlDisposition.NoGroup) end
roll (s, 4)
local d = measure (s, probe)
check (repeats (d, 18900),
       "the plug-in plays the time the control was set to: " .. table.concat (d, " "))

s:save_state ("", false, false, false, false, false)
close_session ()
s = load_session (dir, "params")
p, track = rig.intrack (s, "TWNDL")
probe = rig.find (track, "TWNDL test onsets")
sleep (1)
rig.holds (p, set, defaults, "reopened")
d = measure (s, probe)
check (repeats (d, 18900),
       "reopened, the plug-in plays the stored time: " .. table.concat (d, " "))
rig.verdict ()
