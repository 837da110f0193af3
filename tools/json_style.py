"""The house JSON layout for hand-edited designer files: two-space indents, and any
object or list that fits in the line width written on one line."""
import json
import os

WIDTH = 110


def _flat(v):
    return json.dumps(v, ensure_ascii=False, separators=(", ", ": "))


def dumps(v, indent=0):
    flat = _flat(v)
    if not isinstance(v, (dict, list)) or indent + len(flat) <= WIDTH or not v:
        return flat
    pad = " " * (indent + 2)
    if isinstance(v, list):
        items = [pad + dumps(x, indent + 2) for x in v]
        return "[\n" + ",\n".join(items) + "\n" + " " * indent + "]"
    items = []
    for k, x in v.items():
        key = pad + json.dumps(k) + ": "
        # A value that fits after its key stays on the key's line; a longer one opens there.
        flat_x = _flat(x)
        items.append(key + (flat_x if len(key) + len(flat_x) <= WIDTH else dumps(x, indent + 2)))
    return "{\n" + ",\n".join(items) + "\n" + " " * indent + "}"


def write(path, data):
    with open(path, "w") as f:
        f.write(dumps(data) + "\n")


def dump(path, data, indent=2):
    """Writes a generated file as json.dump lays it out (the generators' format); returns the path."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(data, f, indent=indent)
        f.write("\n")
    return path
