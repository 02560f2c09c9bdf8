-- The LV2 build in Ardour: a designed sound loads as a preset, and the plug-in's messages to the host while it
-- plays say nothing of parameters it does not describe as such (its ports are its parameters). The caller fails
-- the run on Ardour's warning of a patch:Set for an unknown property.
local rig = dofile (os.getenv ("TWNDL_ARDOUR_SCRIPTS") .. "/rig.lua")
local check = rig.check
local s, p, plugin = rig.session ("presetload", "LV2")

local function time ()
  local au = p:to_automatable ()
  for prm in au:all_automatable_params ():iter () do
    local ac = au:automation_control (prm, false)
    if ac:desc ().label == "Time (MS)" then return ac:get_value () end
  end
end

local before = time ()
local preset = plugin:preset_by_label ("Tape Wobble")
check (preset ~= nil and preset.valid, "preset_by_label finds Tape Wobble")
if preset ~= nil then
  check (plugin:load_preset (preset), "the preset loads")
end
-- Blocks run with the new values, and the plug-in reports them.
s:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep (1500000)
s:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep (300000)
check (math.abs (time () - before) > 0.01, string.format ("the preset set Time (%.3f before, %.3f after)", before, time ()))

rig.verdict ()
