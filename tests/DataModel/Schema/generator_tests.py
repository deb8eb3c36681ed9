"""What the generator does with mistakes, and with files that need no change. The C++ tests cover what it writes."""

import os
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

GENERATOR = Path(__file__).resolve().parents[3] / "tools" / "generate_schema.py"

SHAPES = """
[ShapeType]
values.Round = 1
values.Square = 2

[Shape]
properties = [{ key = "Type", type = "ShapeType" }, { key = "Name", type = "string" }]
"""

# The fields of a class Disc below Shape, and the message that they must give.
CLASS_MISTAKES = [
    ('propertys = []', "unknown field 'propertys'"),
    ('kind = { Type = "Oval" }', "kind \"Type\": ShapeType has no value 'Oval'"),
    ('kind = { Name = "Round" }', 'kind "Name": is not an inherited enumeration'),
    ('constructor = ["Radius"]', 'constructor: "Radius": is not a flag, a number or an enumeration'),
    ('properties = [{ type = "bool" }]', "property 1: needs a key and a type"),
    ('properties = [{ key = "NAME ", type = "bool" }]', '"NAME ": the class has this key already'),
    ('properties = [{ key = "Id", type = "id" }]', '"Id": the class has this key already'),
    ('properties = [{ key = "A B", type = "id" }]', "\"A B\": 'A B' must be a capital followed by letters and digits"),
]

# The same for the fields of its property "Size".
PROPERTY_MISTAKES = [
    ('type = "dubble"', "'dubble' is not a type"),
    ('type = "double", defualt = 1', "unknown field 'defualt'"),
    ('type = "double", default = "1"', "'1' cannot be the default of a double"),
    ('type = "int32", default = true', "True cannot be the default of a std::int32_t"),
    ('type = "uint32", default = -1', "-1 does not fit into std::uint32_t"),
    ('type = "ShapeType", default = "Oval"', "ShapeType has no value 'Oval'"),
    ('type = "objects<ShapeType>"', "'ShapeType' is not a class"),
    ('type = "values<Shape>"', "a value sequence cannot hold 'Shape'"),
    ('type = "Disc"', "Disc must come before Disc"),
    ('type = "string", omit_undefined = true', "only an id can be undefined"),
]

# The same for whole files.
FILE_MISTAKES = [
    ('[Disc]\nbase = "Shap"', "Disc: base: 'Shap' is not a class"),
    ('[Disc]\nbase = "Ring"\n[Ring]\nbase = "Disc"', "Disc: is its own base"),
    ("[SHAPE]", "SHAPE: Shapes.toml has Shape already"),
    ("[RimType]\nvalues = { Flat = 1, Raised = 1 }", "RimType: Raised: the numbers must ascend"),
    ("[RimType]\nvalues = { Flat = 1, FLAT = 2 }", "RimType: FLAT: differs from another only in case"),
    ("[Disc]\nbase =\n", "Invalid value (at line 2, column 7)"),
]


class GeneratorTests(unittest.TestCase):
    def setUp(self):
        self.folder = Path(self.enterContext(tempfile.TemporaryDirectory()))
        self.output = self.folder / "output"

    def generate(self, wheels, shapes=SHAPES):
        (self.folder / "Shapes.toml").write_text(shapes)
        (self.folder / "Wheels.toml").write_text(wheels)
        return subprocess.run([sys.executable, GENERATOR, self.output, "Shapes.toml", "Wheels.toml"],
                              cwd=self.folder, capture_output=True, text=True)

    def test_a_mistake_stops_the_build_with_its_file_class_and_key(self):
        in_class = CLASS_MISTAKES + [(f'properties = [{{ key = "Size", {fields} }}]', f'"Size": {message}')
                                     for fields, message in PROPERTY_MISTAKES]
        in_file = FILE_MISTAKES + [(f'[Disc]\nbase = "Shape"\n{fields}', f"Disc: {message}")
                                   for fields, message in in_class]
        for text, message in in_file:
            with self.subTest(text):
                result = self.generate(text)
                self.assertEqual((result.returncode, result.stderr), (1, f"error: Wheels.toml: {message}\n"))
                self.assertFalse(self.output.exists())

    def test_domains_may_hold_each_other_in_containers_but_not_embed_each_other(self):
        cart = SHAPES + '[Cart]\nproperties = [{ key = "Wheel", type = "%s" }]'
        disc = '[Disc]\nbase = "Shape"'
        self.assertEqual(self.generate(disc, cart % "ptr<Disc>").stderr, "")
        self.assertIn("would include each other", self.generate(disc, cart % "Disc").stderr)

    def test_only_files_that_change_are_written_again(self):
        self.generate("[Disc]")
        for path in self.output.iterdir():
            os.utime(path, (0, 0))
        self.generate('[Disc]\nproperties = [{ key = "Radius", type = "double" }]')
        self.assertEqual({path.name for path in self.output.iterdir() if path.stat().st_mtime != 0},
                         {"Wheels.h", "Wheels.cpp"})


if __name__ == "__main__":
    unittest.main()
