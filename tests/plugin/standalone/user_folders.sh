# The private user folders of one run of the standalone program; sourced by the checks that start
# it. With HOME and XDG_DATA_HOME already pointing where the run keeps its files:
# make_user_folders [settings folder] makes them, gives ALSA its null device as the default
# output (no sound card needed) and switches the news download off in the settings folder
# ($XDG_DATA_HOME/Vantrel/Settings unless another is given).
make_user_folders()
{
    local settings_folder="${1:-$XDG_DATA_HOME/Vantrel/Settings}"
    mkdir -p "$HOME" "$settings_folder"
    printf 'pcm.!default {\n    type null\n}\n' > "$HOME/.asoundrc"
    # No news download from a test.
    printf '<VANTREL_GLOBAL_SETTINGS VL-pn1="0"/>\n' > "$settings_folder/Vantrel.vls"
}
