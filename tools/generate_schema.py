#!/usr/bin/env python3
"""Turns the TOML files of the schema into C++.

usage: generate_schema.py OUTPUT_FOLDER DOMAIN.toml...

Each domain gives a header and a source of its own name. Schema.h includes all the headers, and FactoryTable.cpp lists
all the classes. A file starts with its `doc`; then each table is an enumeration, if it has `values`, or a class.
Within a file, bases, embedded classes and enumerations come before the classes that use them.

An enumeration has
  doc             what it is for
  values.NAME     the number of each name, in ascending order

A class has
  doc             what it is for
  base            another class or VandoralUniqueFileObject; VandoralUniqueObject if left out
  kind            { KEY = "Name" }: what an inherited enumeration starts as in this class and those below it
  constructor     the keys of the properties that a further public constructor takes
  properties      in the order in which they are read and written

A property has
  key             its name in documents, and without trailing blanks in its accessors
  type            one of BUILT_IN below, an enumeration, a class (which is embedded), values<T>, objects<C> or ptr<C>
  default         for a flag, a number or an enumeration that does not start as false, 0 or its lowest value
  omit_undefined  true for an id that documents leave out while it is undefined
  alias           a second name for its getter
  doc             what the name does not say, above all the unit
"""

import graphlib
import math
import re
import sys
import textwrap
import tomllib
from contextlib import contextmanager
from dataclasses import dataclass, field
from enum import Enum, auto
from pathlib import Path

LINE_WIDTH = 120
FACTORY_HEADER = "DataModel/Schema/Factory.h"
NAME = r"[A-Z][A-Za-z0-9]*"
ROOT_CLASSES = ("VandoralUniqueObject", "VandoralUniqueFileObject")


# The model


class Access(Enum):
    VALUE = auto()  # Got and set by value.
    REFERENCE = auto()  # Got by constant reference, and set.
    IN_PLACE = auto()  # Got by reference and changed through that, since it has a state of its own.


@dataclass(frozen=True)
class Type:
    cpp: str
    code: str  # Its PropertyType.
    access: Access
    header: str = ""
    initial: str = ""
    declared: "Class | Enumeration | None" = None  # What the owner's header needs complete.
    element: "Class | None" = None  # What only the owner's source needs complete.


def integer_type(code):
    return Type(f"std::{code.lower()}_t", code, Access.VALUE, "cstdint", "0")


INTEGERS = ("Int8", "UInt8", "Int16", "UInt16", "Int32", "UInt32", "Int64", "UInt64")
FILE_HEADER = "DataModel/Serialization/ExternalFile.h"
BUILT_IN = {
    "bool": Type("bool", "Bool", Access.VALUE, initial="false"),
    **{code.lower(): integer_type(code) for code in INTEGERS},
    "float": Type("float", "Float", Access.VALUE, initial="0.0"),
    "double": Type("double", "Double", Access.VALUE, initial="0.0"),
    "string": Type("std::string", "String", Access.REFERENCE, "string"),
    "id": Type("VandoralUniqueId", "UniqueId", Access.REFERENCE, initial="VandoralUniqueId::Undefined()"),
    "version": Type("Version", "Version", Access.REFERENCE, "DataModel/Core/Version.h"),
    "date-time": Type("DateTime", "DateTime", Access.REFERENCE, "DataModel/Core/DateTime.h"),
    "json": Type("VandoralJson", "Json", Access.REFERENCE, "DataModel/Core/VandoralJson.h"),
    "binary-array": Type("BinarySerializer", "BinaryArray", Access.IN_PLACE,
                         "DataModel/Serialization/BinarySerializer.h"),
    "external-file": Type("ExternalFile", "ExternalFile", Access.IN_PLACE, FILE_HEADER),
    "external-serializer": Type("ExternalSerializer", "ExternalSerializer", Access.IN_PLACE, FILE_HEADER),
}
SEQUENCE_VALUES = ("bool", "int32", "int64", "float", "double", "string", "id")
OBJECT_CONTAINERS = {"objects": ("VandoralObjectsArray", "ObjectsArray"), "ptr": ("VandoralPtr", "Ptr")}


@dataclass(eq=False)
class Property:
    key: str
    type: Type
    initial: str
    omit_undefined: bool
    alias: str
    doc: str

    @property
    def name(self):
        return self.key.rstrip()

    @property
    def variable(self):
        """The name with its first word in lower case: "XAxis" gives xAxis, "GPU" gives gpu."""
        return re.sub(r"^[A-Z]+(?![a-z])|^[A-Z]", lambda word: word[0].lower(), self.name)

    @property
    def member(self):
        return self.variable + "_"


@dataclass(eq=False)
class Enumeration:
    name: str
    domain: "Domain"
    doc: str = ""
    values: dict[str, int] = field(default_factory=dict)

    def constant(self, name):
        require(isinstance(name, str) and name in self.values, f"{self.name} has no value {name!r}")
        return f"{self.name}::{name}"


@dataclass(eq=False)
class Class:
    name: str
    domain: "Domain"
    doc: str = ""
    base_name: str = ""
    base: "Class | None" = None  # None below a root class.
    properties: list[Property] = field(default_factory=list)
    kinds: dict[Property, str] = field(default_factory=dict)
    constructors: dict[tuple[Property, ...], str] = field(default_factory=dict)  # Parameters, and who may call it.

    def lineage(self):
        return [self, *self.base.lineage()] if self.base else [self]

    def all_properties(self):
        return [prop for ancestor in self.lineage() for prop in ancestor.properties]

    def find(self, key):
        return next((prop for prop in self.all_properties() if prop.key == key), None)


@dataclass(eq=False)
class Domain:
    path: Path
    doc: str = ""
    declarations: list[Class | Enumeration] = field(default_factory=list)
    needs: set["Domain"] = field(default_factory=set)  # Those whose headers its own includes.

    @property
    def header(self):
        return f"DataModel/Schema/{self.path.stem}.h"

    def classes(self):
        return [declaration for declaration in self.declarations if isinstance(declaration, Class)]


# Reading and checking


class SchemaError(Exception):
    pass


def require(condition, problem):
    if not condition:
        raise SchemaError(problem)


@contextmanager
def within(place):
    """Puts `place` before the text of any mistake that is found inside."""
    try:
        yield
    except (SchemaError, tomllib.TOMLDecodeError) as error:
        raise SchemaError(f"{place}: {error}") from None


def check_fields(table, **expected):
    require(isinstance(table, dict), "must be a table")
    for name, value in table.items():
        require(name in expected, f"unknown field {name!r}")
        require(isinstance(value, expected[name]), f"{name!r} must be of type {expected[name].__name__}")


def check_name(name):
    require(re.fullmatch(NAME, name), f"{name!r} must be a capital followed by letters and digits")


def read_enumeration(enumeration, table):
    check_fields(table, doc=str, values=dict)
    require(table["values"], "has no values")
    enumeration.doc = table.get("doc", "")
    for name, number in table["values"].items():
        with within(name):
            check_name(name)
            require(name not in ("Value", enumeration.name), "the class needs this name for itself")
            require(name.lower() not in map(str.lower, enumeration.values), "differs from another only in case")
            require(type(number) is int and 0 <= number < 2**31, "must be a number from 0 to 2147483647")
            require(number > max(enumeration.values.values(), default=-1), "the numbers must ascend")
        enumeration.values[name] = number


def default_literal(value_type, value):
    if value_type.code == "Enum":
        return value_type.declared.constant(value)
    if value_type.code == "Bool" and type(value) is bool:
        return str(value).lower()
    if value_type.code in INTEGERS and type(value) is int:
        span = 2 ** int(re.search(r"\d+", value_type.code)[0])
        lowest = 0 if value_type.code.startswith("U") else -span // 2
        require(lowest <= value < lowest + span, f"{value} does not fit into {value_type.cpp}")
        return str(value)
    if value_type.code in ("Float", "Double") and type(value) in (int, float) and not math.isinf(value):
        return f"std::numeric_limits<{value_type.cpp}>::quiet_NaN()" if math.isnan(value) else repr(float(value))
    raise SchemaError(f"{value!r} cannot be the default of a {value_type.cpp}")


class Reader:
    def __init__(self, paths):
        self.domains = [Domain(path) for path in sorted(paths)]
        self.declarations = {}
        self.tables = {}

    def read(self):
        for domain in self.domains:
            with within(domain.path):
                self.declare(domain)
        # Only now are all names known.
        for declaration in self.definition_order():
            with within(declaration.domain.path), within(declaration.name):
                define = self.read_class if isinstance(declaration, Class) else read_enumeration
                define(declaration, self.tables[declaration])
        self.check_includes()
        return self.domains

    def declare(self, domain):
        document = tomllib.loads(domain.path.read_text(encoding="utf-8"))
        domain.doc = document.pop("doc", "")
        check_fields({"doc": domain.doc}, doc=str)
        for name, table in document.items():
            with within(name):
                check_name(name)
                require(isinstance(table, dict), "must be a table")
                # The factory does not tell letter cases apart.
                for other in self.declarations.values():
                    require(other.name.lower() != name.lower(), f"{other.domain.path.name} has {other.name} already")
            declaration = (Enumeration if "values" in table else Class)(name, domain)
            domain.declarations.append(declaration)
            self.declarations[name] = declaration
            self.tables[declaration] = table

    def definition_order(self):
        """The enumerations, then the classes with each after its base."""
        def depth(declaration, below=()):
            with within(declaration.domain.path), within(declaration.name):
                require(declaration not in below, "is its own base")
            base = self.declarations.get(str(self.tables[declaration].get("base", "")))
            return depth(base, (*below, declaration)) + 1 if base else 0

        return sorted(self.tables, key=lambda declaration: (isinstance(declaration, Class), depth(declaration)))

    def lookup(self, name, sort, described):
        require(isinstance(self.declarations.get(name), sort), f"{name!r} is not {described}")
        return self.declarations[name]

    @staticmethod
    def use(owner, declaration):
        """Sees to it that `declaration` is complete where `owner` is defined."""
        if declaration.domain is owner.domain:
            position = owner.domain.declarations.index
            require(position(declaration) < position(owner), f"{declaration.name} must come before {owner.name}")
        else:
            owner.domain.needs.add(declaration.domain)

    def read_class(self, cls, table):
        check_fields(table, doc=str, base=str, kind=dict, constructor=list, properties=list)
        cls.doc = table.get("doc", "")
        cls.base_name = table.get("base", ROOT_CLASSES[0])
        if cls.base_name not in ROOT_CLASSES:
            with within("base"):
                cls.base = self.lookup(cls.base_name, Class, "a class")
                self.use(cls, cls.base)
        for position, entry in enumerate(table.get("properties", []), 1):
            key = entry.get("key") if isinstance(entry, dict) else None
            with within(f'"{key}"' if key else f"property {position}"):
                cls.properties.append(self.read_property(cls, entry))
        for key, value in table.get("kind", {}).items():
            with within(f'kind "{key}"'):
                self.read_kind(cls, key, value)
        if "constructor" in table:
            with within("constructor"):
                self.read_constructor(cls, table["constructor"])

    def read_property(self, cls, entry):
        check_fields(entry, key=str, type=str, default=object, omit_undefined=bool, alias=str, doc=str)
        require("key" in entry and "type" in entry, "needs a key and a type")
        value_type = self.read_type(entry["type"])
        if value_type.declared:
            self.use(cls, value_type.declared)
        initial = default_literal(value_type, entry["default"]) if "default" in entry else value_type.initial
        prop = Property(entry["key"], value_type, initial, entry.get("omit_undefined", False), entry.get("alias", ""),
                        entry.get("doc", ""))
        for name in filter(None, (prop.name or prop.key, prop.alias)):
            check_name(name)
        taken = ["id", "externaldata", *(other.name.lower() for other in cls.all_properties())]
        require(prop.name.lower() not in taken, "the class has this key already")
        require(value_type.code == "UniqueId" or not prop.omit_undefined, "only an id can be undefined")
        return prop

    def read_type(self, text):
        if text in BUILT_IN:
            return BUILT_IN[text]
        container, element = match.groups() if (match := re.fullmatch(r"(\w+)<(\w+)>", text)) else (None, None)
        if container in OBJECT_CONTAINERS:
            template, code = OBJECT_CONTAINERS[container]
            return Type(f"{template}<{element}>", code, Access.IN_PLACE, f"DataModel/Containers/{template}.h",
                        element=self.lookup(element, Class, "a class"))
        if container == "values":
            value = self.read_type(element)
            require(element in SEQUENCE_VALUES or value.code == "Enum", f"a value sequence cannot hold {element!r}")
            return Type(f"VandoralArray<{value.cpp}>", "ObjectsArray", Access.IN_PLACE,
                        "DataModel/Containers/VandoralArray.h", declared=value.declared)
        declared = self.lookup(text, (Class, Enumeration), "a type")
        if isinstance(declared, Class):
            return Type(text, "Object", Access.IN_PLACE, declared=declared)
        return Type(text, "Enum", Access.VALUE, initial=declared.constant(next(iter(declared.values))),
                    declared=declared)

    def read_kind(self, cls, key, value):
        prop = cls.base and cls.base.find(key)
        require(prop and prop.type.code == "Enum", "is not an inherited enumeration")
        require(not cls.kinds, "a class can name only one kind")
        cls.kinds[prop] = prop.type.declared.constant(value)
        self.pass_up(cls, prop)

    def read_constructor(self, cls, keys):
        require(keys and len(set(map(str, keys))) == len(keys), "needs one or more keys, each only once")
        for key in keys:
            with within(f'"{key}"'):
                prop = cls.find(key)
                require(prop and prop.type.access is Access.VALUE, "is not a flag, a number or an enumeration")
                if prop not in cls.properties:
                    self.pass_up(cls, prop)
        cls.constructors[tuple(map(cls.find, keys))] = "public"

    @staticmethod
    def pass_up(cls, prop):
        """Gives each class from the base of `cls` up to the owner of `prop` a constructor that takes it."""
        for ancestor in cls.base.lineage():
            if prop in ancestor.all_properties():
                ancestor.constructors.setdefault((prop,), "protected")

    def check_includes(self):
        try:
            graphlib.TopologicalSorter({domain: domain.needs for domain in self.domains}).prepare()
        except graphlib.CycleError as error:
            circle = error.args[1]
            names = ", ".join(domain.path.name for domain in circle[1:])
            raise SchemaError(f"{circle[0].path}: the headers of these would include each other: {names}") from None


# Writing C++. The functions give lists of lines.


def indented(lines):
    return ["    " + line if line else "" for line in lines]


def paragraphs(*groups):
    """The groups that are not empty, with a blank line between them."""
    return [line for group in groups if group for line in ["", *group]][1:]


def comment(text, marker="///", depth=0):
    return [f"{marker} {line}" for line in textwrap.wrap(text, LINE_WIDTH - 4 * depth - len(marker) - 1)]


def function(signature, *statements, depth=0):
    one_line = f"{signature} {{ {' '.join(statements)} }}"
    if len(statements) == 1 and len(one_line) + 4 * depth <= LINE_WIDTH:
        return [one_line]
    return [signature + " {", *indented(statements), "}"]


def wrapped(line):
    """Breaks a line that is too long after the last bracket, comma or equals sign that fits."""
    ends = [match.end() for match in re.finditer(r"\((?!\))|,| =", line) if match.end() <= LINE_WIDTH]
    if len(line) <= LINE_WIDTH or not ends:
        return [line]
    margin = len(line) - len(line.lstrip()) + 4
    return [line[:ends[-1]], " " * margin + line[ends[-1]:].lstrip()]


def includes(headers):
    project = sorted(header for header in headers if header.endswith(".h"))
    standard = sorted(header for header in headers if header and header not in project)
    return paragraphs(*([f"#include <{header}>" for header in group] for group in (project, standard)))


def in_namespace(*groups):
    return paragraphs(["namespace VandoralDataModel {"], *groups, ["}  // namespace VandoralDataModel"])


def declare_enumeration(enumeration):
    name = enumeration.name
    first = next(iter(enumeration.values))
    values = [f"{value} = {number}," for value, number in enumeration.values.items()]
    body = paragraphs(
        ["enum Value : std::uint32_t {", *indented(values), "};"],
        [f"{name}(Value value = {first}) : VandoralEnum(value) {{}}",
         f"explicit {name}(std::uint32_t value) : VandoralEnum(value) {{}}",
         "operator Value() const { return static_cast<Value>(value()); }"],
        ["const EnumTable& table() const override;"])
    return [*comment(enumeration.doc), f"class {name} final : public VandoralEnum {{", "public:", *indented(body), "};"]


def define_enumeration(enumeration):
    rows = [f'{{{value}, "{value}"}},' for value in enumeration.values]
    return function(f"const EnumTable& {enumeration.name}::table() const",
                    "static constexpr EnumEntry kEntries[] = {", *indented(rows), "};",
                    f'static constexpr EnumTable kTable{{"{enumeration.name}", kEntries}};', "return kTable;")


def constructor_signature(cls, parameters):
    return f"{cls.name}({', '.join(f'{prop.type.cpp} {prop.variable}' for prop in parameters)})"


def declare_constructors(cls, access):
    return [("explicit " if len(parameters) == 1 else "") + constructor_signature(cls, parameters) + ";"
            for parameters, allowed in cls.constructors.items() if allowed == access]


def define_constructor(cls, parameters):
    given = cls.kinds | {prop: prop.variable for prop in parameters}
    inherited = [value for prop, value in given.items() if prop not in cls.properties]
    with within(cls.domain.path), within(cls.name):
        require(len(inherited) <= 1, "it and the classes below it can pass only one kind to its base")
    initialisers = [f"{cls.base_name}({value})" for value in inherited]
    initialisers += [f"{prop.member}({given[prop]})" for prop in cls.properties if prop in given]
    head = f"{cls.name}::{constructor_signature(cls, parameters)}"
    if not initialisers:
        return [head + " = default;"]
    tail = f": {', '.join(initialisers)} {{}}"
    return [f"{head} {tail}"] if len(head) + len(tail) < LINE_WIDTH else [head, *indented([tail])]


def setter_signature(prop):
    return f"set{prop.name}({prop.type.cpp} value)"


def declare_accessors(prop):
    cpp, access = prop.type.cpp, prop.type.access
    result = cpp if access is Access.VALUE else f"const {cpp}&"
    getters = [f"{result} get{name}() const" for name in (prop.name, prop.alias) if name]
    if access is Access.IN_PLACE:
        getters.append(f"{cpp}& get{prop.name}()")
    lines = comment(prop.doc, depth=1)
    for signature in getters:
        lines += function(signature, f"return {prop.member};", depth=1)
    return lines if access is Access.IN_PLACE else [*lines, f"void {setter_signature(prop)};"]


def define_setter(cls, prop):
    moved = prop.type.access is Access.REFERENCE
    return function(f"void {cls.name}::{setter_signature(prop)}", "markModified();",
                    f"{prop.member} = {'std::move(value)' if moved else 'value'};")


def declare_member(prop):
    return f"{prop.type.cpp} {prop.member} = {prop.initial};" if prop.initial else f"{prop.type.cpp} {prop.member};"


def creator(cls):
    """Instantiated beside `clone`, with which it shares most of its code, and not again for the factory's table."""
    return f"template std::shared_ptr<VandoralUniqueObject> makeObject<{cls.name}>();"


def declare_class(cls):
    name = cls.name
    sections = {
        "public": paragraphs(
            [f"{name}();", *declare_constructors(cls, "public"), f"{name}(const {name}& other);",
             f"{name}& operator=(const {name}& other);", f"~{name}() override;"],
            ["ClassDescriptor classDescriptor() const override;", "static ClassDescriptor staticClassDescriptor();",
             "std::shared_ptr<VandoralObject> clone() const override;",
             "bool assignFrom(const VandoralObject& other) override;"],
            *map(declare_accessors, cls.properties)),
        "protected": declare_constructors(cls, "protected"),
        "private": [declare_member(prop) for prop in cls.properties],
    }
    body = paragraphs(*([f"{access}:", *indented(lines)] for access, lines in sections.items() if lines))
    return [*comment(cls.doc), f"class {name} : public {cls.base_name} {{", *body, "};"]


def define_class(cls):
    name = cls.name
    rows = [f'makeProperty<&{name}::{prop.member}>("{prop.key}", PropertyType::{prop.type.code}'
            f'{", kUndefinedIdDefault" if prop.omit_undefined else ""}),' for prop in cls.properties]
    constructors = [line for parameters in [(), *cls.constructors] for line in define_constructor(cls, parameters)]
    return paragraphs(
        [*constructors, f"{name}::{name}(const {name}& other) = default;",
         f"{name}& {name}::operator=(const {name}& other) = default;", f"{name}::~{name}() = default;"],
        function(f"ClassDescriptor {name}::classDescriptor() const", "return staticClassDescriptor();"),
        function(f"ClassDescriptor {name}::staticClassDescriptor()",
                 "static constexpr PropertyDescriptor kProperties[] = {", *indented([*rows, "{},"]), "};",
                 f'return {{"{name}", kProperties, &{cls.base_name}::staticClassDescriptor}};'),
        function(f"std::shared_ptr<VandoralObject> {name}::clone() const", f"return std::make_shared<{name}>(*this);"),
        function(f"bool {name}::assignFrom(const VandoralObject& other)",
                 f"if (typeid(*this) != typeid({name}) || typeid(other) != typeid({name})) return false;",
                 f"*this = static_cast<const {name}&>(other);", "return true;"),
        [creator(cls)],
        *(define_setter(cls, prop) for prop in cls.properties if prop.type.access is not Access.IN_PLACE))


def forward_declared(domain):
    """The element classes of containers that are not yet complete where their owners are defined."""
    complete = {cls for needed in domain.needs for cls in needed.classes()}
    elements = set()
    for cls in domain.classes():
        elements |= {prop.type.element for prop in cls.properties if prop.type.element} - complete
        complete.add(cls)
    return elements


def domain_header(domain):
    properties = [prop for cls in domain.classes() for prop in cls.properties]
    headers = {"DataModel/Core/VandoralUniqueObject.h" if domain.classes() else "DataModel/Core/VandoralEnum.h"}
    headers |= {needed.header for needed in domain.needs} | {prop.type.header for prop in properties}
    headers |= {"limits" for prop in properties if "numeric_limits" in prop.initial}
    forward = sorted(f"class {cls.name};" for cls in forward_declared(domain))
    declarations = [declare_class(each) if isinstance(each, Class) else declare_enumeration(each)
                    for each in domain.declarations]
    return paragraphs(["#pragma once"], comment(domain.doc, "//"), includes(headers),
                      in_namespace(forward, *declarations))


def domain_source(domain):
    headers = {cls.domain.header for cls in forward_declared(domain) if cls.domain is not domain}
    if domain.classes():
        headers |= {FACTORY_HEADER, "typeinfo", "utility"}
    definitions = [define_class(each) if isinstance(each, Class) else define_enumeration(each)
                   for each in domain.declarations]
    return paragraphs(includes([domain.header]), includes(headers), in_namespace(*definitions))


def umbrella_header(domains):
    return paragraphs(["#pragma once"], ["// Every class and enumeration of the model."],
                      includes([domain.header for domain in domains]))


def factory_source(domains):
    classes = sorted((cls for domain in domains for cls in domain.classes()), key=lambda cls: cls.name.lower())
    rows = [f'{{"{cls.name.lower()}", &makeObject<{cls.name}>}},' for cls in classes]
    table = function("std::span<const FactoryEntry> factoryTable()", "static constexpr FactoryEntry kEntries[] = {",
                     *indented(rows), "};", "return kEntries;")
    creators = [line for cls in classes for line in (f"class {cls.name};", "extern " + creator(cls))]
    return paragraphs(includes([FACTORY_HEADER]), in_namespace(creators, table))


def generate(domains):
    """The lines of each file, by its name."""
    notice = "// Generated from {}. Changes made here are lost at the next build."
    files = {"Schema.h": [notice.format("the schema"), *umbrella_header(domains)],
             "FactoryTable.cpp": [notice.format("the schema"), *factory_source(domains)]}
    for domain in domains:
        for suffix, write in ((".h", domain_header), (".cpp", domain_source)):
            files[domain.path.stem + suffix] = [notice.format(domain.path.name), *write(domain)]
    return files


def main(arguments):
    if len(arguments) < 2:
        sys.exit(__doc__)
    folder, *paths = map(Path, arguments)
    try:
        files = generate(Reader(paths).read())
    except SchemaError as error:
        sys.exit(f"error: {error}")
    folder.mkdir(parents=True, exist_ok=True)
    for name, lines in files.items():
        path = folder / name
        content = "".join(part + "\n" for line in lines for part in wrapped(line)).encode()
        # A file that keeps its date is not compiled again.
        if not path.exists() or path.read_bytes() != content:
            path.write_bytes(content)


if __name__ == "__main__":
    main(sys.argv[1:])
