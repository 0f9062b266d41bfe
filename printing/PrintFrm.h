#pragma once
// The logbook page of the current dive, with follow-on pages, on the
// printer (printer::Printer()), PrintCopies copies.
class PrintFrm {
public:
    void PrintNORM();
};
