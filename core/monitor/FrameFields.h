#pragma once
// A frame's fields as the bus monitor shows them for the selected row, one a line: address,
// function, registers and their values, the CRC; for a measurement reply each quantity in its
// fixed unit; for an exception reply what the code means. Decoded from the bytes alone (a
// reply also from its request's bytes, which say where its registers start), as far as they
// go: a frame cut short is decoded up to where it ends.
#include <cstdint>
#include <string>
#include <vector>

std::vector<std::string> RequestFields(const std::vector<uint8_t>& request);
// `request`: the bytes of the request it answers (empty when unknown).
std::vector<std::string> ReplyFields(const std::vector<uint8_t>& reply, const std::vector<uint8_t>& request);
// "illegal data address" for 2; Modbus's meanings, or that the code has none there.
std::string ExceptionMeaning(uint8_t code);
