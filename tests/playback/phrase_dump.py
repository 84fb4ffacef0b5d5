# Reads the phrase that tavro_print_default_phrase prints: one "name value" line per setting and
# one "step ..." line per step with its accent flag and the MIDI notes it sounds; where printed,
# one "ends ..." line per step with the end of each of its notes in quarter notes from the
# phrase's start. Shared by the end-to-end checkers, which compare what a host recorded against it.


def read_phrase(path):
    phrase = {"steps": []}
    for line in open(path):
        words = line.split()
        if words[0] == "step":
            phrase["steps"].append({"accent": words[3] == "1", "notes": [int(n) for n in words[5:]]})
        elif words[0] == "ends":
            phrase["steps"][int(words[1])]["ends"] = [float(n) for n in words[2:]]
        else:
            phrase[words[0]] = int(words[1])
    return phrase
